#pragma once

#include <QColor>
#include <QWidget>

// A rounded rectangle behind other widgets (lay them out inside it): the
// planner's entry cards and panels. Fill and outline are the caller's; an
// invalid outline draws none.
class RoundedCard : public QWidget
{
    Q_OBJECT

public:
    explicit RoundedCard(QWidget *parent = nullptr);

    void setLook(const QColor &fill, const QColor &outline, double cornerRadius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_fill = Qt::white;
    QColor m_outline;
    double m_radius = 10;
};

// Paints the same rounded rectangle into `rect` (half a pixel inside for the
// outline), for views that draw their cards themselves.
void paintRoundedCard(class QPainter &painter, const QRectF &rect, const QColor &fill, const QColor &outline,
                      double cornerRadius);

// A translucent window drawn as a rounded card: without a compositing
// manager its transparent corners would show black, so the window is cut to
// the card then (a shape mask); with one, it stays whole. Call it whenever
// the window's size changes.
void shapeToRoundedCard(QWidget &window, double cornerRadius);
