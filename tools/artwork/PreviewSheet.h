#pragma once

#include <QImage>

class ArtworkRenderer;

// Review sheets for judging the pictures together; never shipped.
namespace PreviewSheet {

// The three character poses side by side as the desktop widget lays them out
// (an empty speech bubble above, 144 or 172 points, the widget's drop
// shadow), one row per desktop background from light to dark. Drawn at 2x.
QImage characters(const ArtworkRenderer &renderer);

// The stationery images on panels of their sections' sizes: at full strength,
// or composed as the night backdrop draws them (base colour, the picture at
// low opacity, a veil of the base colour). Drawn at 1x.
QImage stationery(const ArtworkRenderer &renderer, bool asNightBackdrop);

} // namespace PreviewSheet
