#include "ui/RoundedCard.h"

#include "ui/X11WindowHints.h"

#include <QPainter>
#include <QPainterPath>

RoundedCard::RoundedCard(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
}

void RoundedCard::setLook(const QColor &fill, const QColor &outline, double cornerRadius)
{
    m_fill = fill;
    m_outline = outline;
    m_radius = cornerRadius;
    update();
}

void RoundedCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintRoundedCard(painter, rect(), m_fill, m_outline, m_radius);
}

void paintRoundedCard(QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &outline,
                      double cornerRadius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(outline.isValid() ? QPen(outline, 1) : QPen(Qt::NoPen));
    painter.setBrush(fill);
    painter.drawRoundedRect(inner, cornerRadius, cornerRadius);
    painter.restore();
}

void shapeToRoundedCard(QWidget &window, double cornerRadius)
{
    if (X11WindowHints::hasCompositingManager()) {
        window.clearMask();
        return;
    }
    QPainterPath card;
    card.addRoundedRect(QRectF(window.rect()), cornerRadius, cornerRadius);
    window.setMask(QRegion(card.toFillPolygon().toPolygon()));
}
