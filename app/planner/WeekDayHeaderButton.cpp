#include "planner/WeekDayHeaderButton.h"

#include "ui/DateText.h"
#include "ui/Symbol.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double padding = 2;
constexpr double symbolSide = 9;
constexpr double symbolGap = 3;

} // namespace

WeekDayHeaderButton::WeekDayHeaderButton(QWidget *parent) : QAbstractButton(parent)
{
    // The screen's arrows and Return reach every day; the header is for the
    // pointer (and assistive tools, which press it by name).
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("이 날짜에 일정 추가"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WeekDayHeaderButton::setDay(QDate day, const QColor &weekdayColor)
{
    if (day == m_day && weekdayColor == m_weekdayColor)
        return;
    m_day = day;
    m_weekdayColor = weekdayColor;
    m_weekday = DateText::shortWeekday(day);
    m_monthDay = DateText::monthDay(day);
    setAccessibleName(m_monthDay + QStringLiteral("에 일정 추가"));
    update();
}

void WeekDayHeaderButton::setPlannerStyle(const PlannerStyle &style)
{
    m_style = style;
    updateGeometry();
    update();
}

QSize WeekDayHeaderButton::sizeHint() const
{
    const double height = QFontMetricsF(m_style.font(12, QFont::Bold)).height()
                          + QFontMetricsF(m_style.font(9)).height() + 2 * m_style.px(padding);
    return {int(std::ceil(m_style.px(60))), int(std::ceil(height))};
}

QSize WeekDayHeaderButton::minimumSizeHint() const
{
    return {0, sizeHint().height()};
}

void WeekDayHeaderButton::paintEvent(QPaintEvent *)
{
    const PlannerStyle &s = m_style;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemePalette::withOpacity(s.palette.accent, isDown() ? 0.16 : 0.08));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s.px(6), s.px(6));
    }
    const QFont weekdayFont = s.font(12, QFont::Bold);
    const QFont dateFont = s.font(9);
    const QFontMetricsF weekdayMetrics(weekdayFont);
    const double left = s.px(padding + 1);
    const double top = s.px(padding);
    const QRectF weekdayLine(left, top, width() - 2 * left, weekdayMetrics.height());

    painter.setFont(weekdayFont);
    painter.setPen(m_weekdayColor);
    QRectF drawn;
    painter.drawText(weekdayLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_weekday, &drawn);
    QRectF symbol(drawn.right() + s.px(symbolGap), 0, s.px(symbolSide), s.px(symbolSide));
    symbol.moveCenter(QPointF(symbol.center().x(), weekdayLine.center().y()));
    painter.setOpacity(0.72);
    paintSymbol(painter, Symbol::plusCircleFill, symbol, m_weekdayColor);
    painter.setOpacity(1);

    painter.setFont(dateFont);
    painter.setPen(ThemePalette::withOpacity(s.palette.primaryText, 0.5));
    const QRectF dateLine(left, weekdayLine.bottom(), width() - 2 * left, QFontMetricsF(dateFont).height());
    painter.drawText(dateLine, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(dateFont).elidedText(m_monthDay, Qt::ElideRight, dateLine.width()));
}
