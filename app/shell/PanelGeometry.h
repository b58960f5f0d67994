#pragma once

#include "widget/WidgetGeometry.h"

#include <QRectF>
#include <QSizeF>

#include <optional>

// Where the planner panel sits, as pure functions over rectangles in Qt's
// device-independent coordinates (y grows downwards). The controller feeds
// them the widget's frame and the screens Qt reports.
namespace PanelGeometry {

// How far inside a screen's available area the panel is kept.
inline constexpr double screenInset = 12;
// The panel's bottom edge lies this far below the widget's top edge.
inline constexpr double bottomBelowWidgetTop = 58;

// How far from the widget the panel keeps when it cannot sit above it.
inline constexpr double widgetGap = 8;

// Beside the widget: right edges aligned, bottom edge 58 points below the
// widget's top edge, pixel-rounded with `roundingScale` (the panel's
// screen, else the widget's). Then, when there is a `clampScreen` (the
// widget's screen, else the primary one), kept 12 points inside its
// available area (the right and top edges win on a small screen) and
// pixel-rounded for it. When that frame would cover the character (the
// widget below its top 58 points), as near a screen's top edge, the panel
// goes below the widget, else to its left, else to its right, whichever
// first clears the character; when none does, the first frame stands.
QRectF positionedFrame(const QRectF &widgetFrame, QSizeF panelSize, double roundingScale,
                       const std::optional<WidgetGeometry::Screen> &clampScreen);

// The frame for a new size holding the right and bottom edges of `current`,
// clamped and rounded for `clampScreen` as in positionedFrame.
QRectF resizedFrame(const QRectF &current, QSizeF newSize, const std::optional<WidgetGeometry::Screen> &clampScreen);

} // namespace PanelGeometry
