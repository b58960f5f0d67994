#include "settings/ThemeChoiceButton.h"

#include "ui/RoundedFont.h"

#include <QPainter>

namespace {

constexpr double circleSide = 24;
constexpr double circleTop = 6;

} // namespace

ThemeChoiceButton::ThemeChoiceButton(TodoTheme theme, QWidget *parent) : QAbstractButton(parent), m_theme(theme)
{
    setCheckable(true);
    setText(label(theme));
    setAccessibleName(label(theme));
    setAccessibleDescription(QStringLiteral("색 테마"));
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFont(roundedFont(10, QFont::DemiBold));
}

void ThemeChoiceButton::setPalette(const ThemePalette &palette)
{
    m_palette = palette;
    update();
}

QSize ThemeChoiceButton::sizeHint() const
{
    return {60, 54};
}

void ThemeChoiceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    if (hasFocus()) {
        painter.setPen(QPen(ThemePalette::withOpacity(m_palette.accent, 0.7), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(bounds, 10, 10);
    }
    const QColor accent = accentColor(m_theme);
    QRectF circle(0, circleTop, circleSide, circleSide);
    circle.moveLeft((width() - circleSide) / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(circle);
    if (isChecked()) {
        painter.setPen(QPen(accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle.adjusted(-4, -4, 4, 4));
    }
    painter.setPen(isChecked() ? m_palette.primaryText : m_palette.secondaryText);
    painter.setFont(font());
    const QRectF labelArea(0, circle.bottom() + 7, width(), height() - circle.bottom() - 7);
    painter.drawText(labelArea, Qt::AlignHCenter | Qt::AlignTop, text());
}
