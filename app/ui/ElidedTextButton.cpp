#include "ui/ElidedTextButton.h"

#include "ui/ThemePalette.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

namespace {

constexpr double horizontalPadding = 3;
constexpr double verticalPadding = 2;

} // namespace

ElidedTextButton::ElidedTextButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedTextButton::setLook(const QFont &font, const QColor &color)
{
    m_font = font;
    m_color = color;
    updateGeometry();
    update();
}

void ElidedTextButton::setStrikeColor(const QColor &color)
{
    m_strikeColor = color;
    update();
}

void ElidedTextButton::setDotColor(const QColor &color)
{
    m_dotColor = color;
    updateGeometry();
    update();
}

void ElidedTextButton::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void ElidedTextButton::setFullText(const QString &text)
{
    if (text == this->text())
        return;
    setText(text);
    setAccessibleName(text);
    updateGeometry();
}

double ElidedTextButton::dotSpace() const
{
    return m_dotColor.isValid() ? std::round(QFontMetricsF(m_font).height() * 0.5) : 0;
}

QRectF ElidedTextButton::textRect() const
{
    return QRectF(rect()).adjusted(horizontalPadding + dotSpace(), 0, -horizontalPadding, 0);
}

bool ElidedTextButton::isElided() const
{
    return QFontMetricsF(m_font).horizontalAdvance(text()) > textRect().width() + 0.5;
}

QSize ElidedTextButton::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()) + 2 * horizontalPadding + dotSpace())),
                 int(std::ceil(metrics.height() + 2 * verticalPadding)));
}

QSize ElidedTextButton::minimumSizeHint() const
{
    return QSize(int(std::ceil(2 * horizontalPadding + dotSpace())), sizeHint().height());
}

bool ElidedTextButton::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString tip = isElided() ? text() : toolTip();
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), tip, this);
        return true;
    }
    return QAbstractButton::event(event);
}

void ElidedTextButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ElidedTextButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(area.height() / 2, 6.0);
    if (isEnabled() && (underMouse() || isDown())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemePalette::withOpacity(m_color, isDown() ? 0.14 : 0.07));
        painter.drawRoundedRect(area, radius, radius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(ThemePalette::withOpacity(m_color, 0.6), 1.2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, radius, radius);
    }

    const QFontMetricsF metrics(m_font);
    const QRectF textArea = textRect();
    if (m_dotColor.isValid()) {
        const double side = std::max(3.0, std::round(metrics.height() * 0.28));
        const QPointF centre(horizontalPadding + dotSpace() / 2 - 1, area.center().y());
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_dotColor);
        painter.drawEllipse(centre, side / 2, side / 2);
    }
    const QString shown = metrics.elidedText(text(), Qt::ElideRight, textArea.width());
    painter.setFont(m_font);
    painter.setPen(m_color);
    QRectF drawn;
    painter.drawText(textArea, int(m_alignment) | Qt::TextSingleLine, shown, &drawn);
    if (m_strikeColor.isValid()) {
        const double y = std::round(drawn.center().y()) + 0.5;
        painter.setPen(QPen(m_strikeColor, 1));
        painter.drawLine(QPointF(drawn.left(), y), QPointF(drawn.right(), y));
    }
}
