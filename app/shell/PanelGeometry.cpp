#include "shell/PanelGeometry.h"

namespace PanelGeometry {

namespace {

QRectF clampedToScreen(QPointF origin, QSizeF size, const std::optional<WidgetGeometry::Screen> &screen)
{
    if (!screen)
        return {origin, size};
    const QRectF inset = screen->availableGeometry.adjusted(screenInset, screenInset, -screenInset, -screenInset);
    const QPointF clamped = WidgetGeometry::clampedOrigin(origin, inset, size);
    return {WidgetGeometry::pixelRounded(clamped, screen->devicePixelRatio), size};
}

} // namespace

QRectF positionedFrame(const QRectF &widgetFrame, QSizeF panelSize, double roundingScale,
                       const std::optional<WidgetGeometry::Screen> &clampScreen)
{
    const double aboveTop = widgetFrame.top() + bottomBelowWidgetTop - panelSize.height();
    const QPointF candidates[] = {
        {widgetFrame.right() - panelSize.width(), aboveTop},
        {widgetFrame.right() - panelSize.width(), widgetFrame.bottom() + widgetGap},
        {widgetFrame.left() - widgetGap - panelSize.width(), aboveTop},
        {widgetFrame.right() + widgetGap, aboveTop},
    };
    // Less a point at the top: rounding may take the panel's bottom a
    // fraction past the line it is meant to meet.
    const QRectF character = widgetFrame.adjusted(0, bottomBelowWidgetTop + 1, 0, 0);
    for (const QPointF &candidate : candidates) {
        const QRectF frame =
            clampedToScreen(WidgetGeometry::pixelRounded(candidate, roundingScale), panelSize, clampScreen);
        if (!frame.intersects(character))
            return frame;
    }
    return clampedToScreen(WidgetGeometry::pixelRounded(candidates[0], roundingScale), panelSize, clampScreen);
}

QRectF resizedFrame(const QRectF &current, QSizeF newSize, const std::optional<WidgetGeometry::Screen> &clampScreen)
{
    const QPointF heldEdges(current.right() - newSize.width(), current.bottom() - newSize.height());
    return clampedToScreen(heldEdges, newSize, clampScreen);
}

} // namespace PanelGeometry
