#include "week/TrayWeekAuroraButtonStyle.h"

#include "ui/RoundedFont.h"
#include "week/TrayWeekDotTone.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

QLinearGradient TrayWeekAuroraButtonStyle::gradient(const QRectF &rect) const
{
    QList<TrayWeekDotTone> tones;
    switch (kind) {
    case Kind::primary: tones = {TrayWeekDotTone::sky, TrayWeekDotTone::pink, TrayWeekDotTone::purple}; break;
    case Kind::secondary: tones = {TrayWeekDotTone::mint, TrayWeekDotTone::sky}; break;
    case Kind::remove: tones = {TrayWeekDotTone::pink, TrayWeekDotTone::purple}; break;
    }
    QLinearGradient result(rect.topLeft(), rect.topRight());
    for (qsizetype index = 0; index < tones.size(); ++index)
        result.setColorAt(double(index) / double(tones.size() - 1), TrayWeekDotTones::color(tones[index]));
    return result;
}

void TrayWeekAuroraButtonStyle::paint(QPainter &painter, const QRectF &rect, const QString &label,
                                     const ThemePalette &palette, bool pressed, bool focused, bool enabled) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (!enabled)
        painter.setOpacity(0.45);
    if (pressed) {
        const QPointF centre = rect.center();
        painter.translate(centre);
        painter.scale(pressedScale, pressedScale);
        painter.translate(-centre);
    }
    const QRectF capsule = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = capsule.height() / 2;
    painter.setPen(QPen(ThemePalette::withOpacity(Qt::white, 0.72), 1));
    painter.setBrush(gradient(capsule));
    painter.drawRoundedRect(capsule, radius, radius);
    if (focused) {
        painter.setPen(QPen(palette.accent, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(capsule.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    // The tones are light under every theme: the label stays dark on them.
    painter.setPen(ThemePalette::withOpacity(Qt::black, 0.85 * 0.78));
    painter.setFont(roundedFont(labelSize, QFont::Bold));
    painter.drawText(capsule, Qt::AlignCenter, label);
    painter.restore();
}

TrayWeekAuroraButton::TrayWeekAuroraButton(const QString &text, TrayWeekAuroraButtonStyle::Kind kind, QWidget *parent)
    : QPushButton(text, parent), m_style{kind}
{
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    setFont(roundedFont(TrayWeekAuroraButtonStyle::labelSize, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TrayWeekAuroraButton::setPalette(const ThemePalette &palette)
{
    m_palette = palette;
    update();
}

QSize TrayWeekAuroraButton::sizeHint() const
{
    const double textWidth = QFontMetricsF(font()).horizontalAdvance(text());
    return {int(std::ceil(textWidth + 2 * TrayWeekAuroraButtonStyle::horizontalPadding)),
            int(TrayWeekAuroraButtonStyle::height)};
}

void TrayWeekAuroraButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    m_style.paint(painter, rect(), text(), m_palette, isDown(), hasFocus(), isEnabled());
}
