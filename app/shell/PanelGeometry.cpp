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
    const QPointF beside(widgetFrame.right() - panelSize.width(),
                         widgetFrame.top() + bottomBelowWidgetTop - panelSize.height());
    return clampedToScreen(WidgetGeometry::pixelRounded(beside, roundingScale), panelSize, clampScreen);
}

QRectF resizedFrame(const QRectF &current, QSizeF newSize, const std::optional<WidgetGeometry::Screen> &clampScreen)
{
    const QPointF heldEdges(current.right() - newSize.width(), current.bottom() - newSize.height());
    return clampedToScreen(heldEdges, newSize, clampScreen);
}

} // namespace PanelGeometry
