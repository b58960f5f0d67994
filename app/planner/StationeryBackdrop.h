#pragma once

#include "model/TodoTheme.h"
#include "planner/PlannerSection.h"

#include <QRectF>

class QPainter;

// The paper behind the planner panel. Night: the base colour (0.045, 0.06,
// 0.12), the section's stationery picture stretched over it (opacity 0.17
// for the week, 0.12 otherwise) and a veil of the base colour at 0.66.
// Other themes: plain white.
namespace StationeryBackdrop {

void paint(QPainter &painter, const QRectF &rect, TodoTheme theme, PlannerSection section);

} // namespace StationeryBackdrop
