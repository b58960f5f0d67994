#pragma once

#include <QColor>

class QWidget;

// Sets the colour a label or field draws its text in, through the widget's
// palette (cheaper to paint than a style sheet).
void setTextColor(QWidget &widget, const QColor &color);
