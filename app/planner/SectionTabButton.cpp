#include "planner/SectionTabButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr double horizontalPadding = 11;
constexpr double verticalPadding = 6;

} // namespace

SectionTabButton::SectionTabButton(PlannerSection section, QWidget *parent) : QAbstractButton(parent), m_section(section)
{
    setText(title(section));
    setAccessibleName(title(section) + QStringLiteral(" 화면"));
    setCheckable(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SectionTabButton::setPlannerStyle(const PlannerStyle &style)
{
    m_style = style;
    setFont(style.font(11, QFont::Bold));
    updateGeometry();
    update();
}

QSize SectionTabButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    return {int(std::ceil(metrics.horizontalAdvance(text()) + 2 * m_style.px(horizontalPadding))),
            int(std::ceil(metrics.height() + 2 * m_style.px(verticalPadding)))};
}

void SectionTabButton::paintEvent(QPaintEvent *)
{
    const ThemePalette &palette = m_style.palette;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    const QColor fill = isChecked() ? palette.accent : palette.isDark ? palette.cardFill(0.88) : QColor(Qt::white);
    // Unselected capsules would vanish on the white paper without a hairline.
    QPen outline = isChecked() ? QPen(Qt::NoPen) : QPen(palette.separator, 1);
    if (hasFocus())
        outline = QPen(isChecked() ? palette.primaryText : palette.accent, 1.5);
    painter.setPen(outline);
    painter.setBrush(fill);
    painter.drawRoundedRect(capsule, radius, radius);
    painter.setFont(font());
    painter.setPen(isChecked() ? QColor(Qt::white) : palette.secondaryText);
    painter.drawText(rect(), Qt::AlignCenter, text());
}
