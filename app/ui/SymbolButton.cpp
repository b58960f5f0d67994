#include "ui/SymbolButton.h"

#include "ui/ThemePalette.h"

#include <QPainter>

#include <cmath>

SymbolButton::SymbolButton(Symbol symbol, const QString &accessibleName, QWidget *parent)
    : QAbstractButton(parent), m_symbol(symbol)
{
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolButton::setSymbol(Symbol symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void SymbolButton::setSymbolSize(double side, double padding)
{
    m_side = side;
    m_padding = padding;
    updateGeometry();
    update();
}

void SymbolButton::setBold(bool bold)
{
    m_bold = bold;
    update();
}

QSize SymbolButton::sizeHint() const
{
    const int side = int(std::ceil(m_side + 2 * m_padding));
    return {side, side};
}

void SymbolButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = std::min(area.width(), area.height()) / 2;
    if (isEnabled() && (underMouse() || isDown())) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemePalette::withOpacity(m_color, isDown() ? 0.22 : 0.12));
        painter.drawRoundedRect(area, radius, radius);
    }
    if (hasFocus()) {
        painter.setPen(QPen(ThemePalette::withOpacity(m_color, 0.7), 1.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(area, radius, radius);
    }
    const QColor color = isEnabled() ? m_color : ThemePalette::withOpacity(m_color, 0.35);
    QRectF box(0, 0, m_side, m_side);
    box.moveCenter(QRectF(rect()).center());
    paintSymbol(painter, m_symbol, box, color, m_bold);
}
