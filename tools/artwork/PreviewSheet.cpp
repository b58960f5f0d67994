/*
 * Composes review images from the renderer's pictures: a grid of character poses over desktop
 * colours, and stationery panels drawn plain or dimmed the way a night backdrop shows them. Each
 * sheet comes from newSheet, and one QPainter draws every cell or panel onto it; the device pixel
 * ratio lets all geometry stay in points. The character grid renders each pose at 2x and draws a
 * blurred copy of its alpha beneath it as a shadow. The stationery sheet renders at 1x and clips
 * each picture to a rounded panel. Any render call may throw, and the exception leaves the sheet
 * unfinished and reaches the caller.
 */
#include "PreviewSheet.h"

#include "ArtworkRenderer.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <vector>

namespace {

// drawCharacter multiplies the picture size and the shadow radius by this, so the cell geometry
// stays in points.
constexpr int sheetScale = 2;
constexpr QSize widgetCell(260, 256);
constexpr int characterTop = 8 + 66 + 2 + 4; // padding, bubble, its bottom padding, stack spacing

struct Pose {
    const char *picture;
    int side;
};
// Column order of the grid; side is the square frame in points, larger for the busy pose.
constexpr std::array<Pose, 3> poses{{{"character", 144}, {"character-busy", 172}, {"character-done", 144}}};
// One grid row per opaque colour, light first.
constexpr std::array<QRgb, 4> desktops{0xfff3f1ee, 0xffd9e6f2, 0xff6d7f8f, 0xff1b1f2b};

// One box-blur pass along rows (or columns), `radius` pixels either side.
void boxBlur(std::vector<float> &values, int width, int height, int radius, bool alongRows)
{
    const int length = alongRows ? width : height;
    const int lines = alongRows ? height : width;
    // Each line is copied before any write, so the running sum reads only unblurred values.
    std::vector<float> line(length);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> float & { return alongRows ? values[l * width + i] : values[i * width + l]; };
        for (int i = 0; i < length; ++i)
            line[i] = at(i);
        float sum = 0;
        // Starting window centred on index 0; indices before the start repeat the first value.
        for (int i = -radius; i <= radius; ++i)
            sum += line[std::clamp(i, 0, length - 1)];
        for (int i = 0; i < length; ++i) {
            at(i) = sum / float(2 * radius + 1);
            // Slides the window by adding the value entering at i+radius+1 and dropping the one
            // leaving at i-radius, both clamped to the ends. Example: line {0,1,0} with radius 1
            // gives sum 1 at every step, so each output is 1/3.
            sum += line[std::min(i + radius + 1, length - 1)] - line[std::max(i - radius, 0)];
        }
    }
}

// Black at `opacity`, shaped like the picture's alpha and softened by three
// box blurs (close to a Gaussian with sigma = radius / 2).
QImage dropShadow(const QImage &picture, int radius, qreal opacity)
{
    // Only coverage matters; it becomes floats in 0..1 so six passes add no rounding.
    const QImage alpha = picture.convertToFormat(QImage::Format_Alpha8);
    const int w = alpha.width();
    const int h = alpha.height();
    std::vector<float> values(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            values[size_t(y) * w + x] = alpha.constScanLine(y)[x] / 255.0f;
    // Three passes of radius/2 approximate one Gaussian; a radius of 16 gives passes of 8, and a
    // minimum of 1 keeps some blur for tiny radii.
    const int passRadius = std::max(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(values, w, h, passRadius, true);
        boxBlur(values, w, h, passRadius, false);
    }
    QImage shadow(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(shadow.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgba(0, 0, 0, int(values[size_t(y) * w + x] * opacity * 255.0 + 0.5));
    }
    return shadow;
}

// The tail is drawn first so the rounded rectangle, ending at top+52, covers its upper part and
// only the 12 points below remain visible.
void drawEmptyBubble(QPainter &painter, const QRectF &cell)
{
    const qreal width = 148;
    const qreal left = cell.center().x() - width / 2;
    const qreal top = cell.top() + 8;
    const QPen outline(QColor::fromRgbF(0, 0, 0, 0.86), 1.3);
    QPainterPath tail;
    const qreal mid = cell.center().x();
    tail.moveTo(mid - 14, top + 46);
    tail.lineTo(mid + 14, top + 46);
    tail.lineTo(mid, top + 64);
    tail.closeSubpath();
    painter.setPen(outline);
    painter.setBrush(Qt::white);
    painter.drawPath(tail);
    painter.drawRoundedRect(QRectF(left, top, width, 52), 18, 18);
}

void drawCharacter(QPainter &painter, const QRectF &cell, const QImage &picture, int side)
{
    const QRectF frame(cell.center().x() - side / 2.0, cell.top() + characterTop, side, side);
    // Scaled to side*2 pixels, so drawing into a frame of side points keeps the full 2x detail.
    const QImage scaled = picture.scaled(QSize(side, side) * sheetScale, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Drawn before the picture, 5 points lower, with a 16-pixel blur at 18% black.
    painter.drawImage(frame.translated(0, 5), dropShadow(scaled, 8 * sheetScale, 0.18));
    painter.drawImage(frame, scaled);
}

QImage newSheet(QSize logicalSize, int scale, QColor background)
{
    // The pixel size is the logical size times scale; the pixel ratio makes painter coordinates
    // logical.
    QImage sheet(logicalSize * scale, QImage::Format_ARGB32_Premultiplied);
    sheet.setDevicePixelRatio(scale);
    sheet.fill(background);
    return sheet;
}

} // namespace

QImage PreviewSheet::characters(const ArtworkRenderer &renderer)
{
    // 3 columns by 4 rows of 260x256 points gives 780x1024 points, or 1560x2048 pixels.
    QImage sheet = newSheet(QSize(widgetCell.width() * int(poses.size()), widgetCell.height() * int(desktops.size())),
                            sheetScale, Qt::white);
    QPainter painter(&sheet);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (size_t row = 0; row < desktops.size(); ++row) {
        for (size_t column = 0; column < poses.size(); ++column) {
            const QRectF cell(QPointF(column * widgetCell.width(), row * widgetCell.height()), widgetCell);
            painter.fillRect(cell, QColor::fromRgba(desktops[row]));
            drawEmptyBubble(painter, cell);
            // Rendered again for every row, so each pose is rendered four times.
            const QImage picture = renderer.render(QString::fromLatin1(poses[column].picture), sheetScale);
            drawCharacter(painter, cell, picture, poses[column].side);
        }
    }
    return sheet;
}

QImage PreviewSheet::stationery(const ArtworkRenderer &renderer, bool asNightBackdrop)
{
    struct Panel {
        const char *picture;
        QRectF rect;
        qreal nightOpacity;
    };
    // Rectangles are in points on the 1102x1000 sheet; nightOpacity is the picture's strength in
    // the night composition.
    const std::array<Panel, 3> panels{{
        {"todo-stationery", QRectF(20, 20, 342, 536), 0.12},
        {"calendar-stationery", QRectF(382, 20, 700, 610), 0.12},
        {"week-stationery", QRectF(20, 650, 820, 330), 0.17},
    }};
    const QColor base = QColor::fromRgbF(0.045f, 0.06f, 0.12f);
    QImage sheet = newSheet(QSize(1102, 1000), 1, QColor(0x80, 0x88, 0x90));
    QPainter painter(&sheet);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (const Panel &panel : panels) {
        QPainterPath outline;
        outline.addRoundedRect(panel.rect, 16, 16);
        // save and restore keep this panel's clip and opacity out of the outline stroke and the
        // next panel.
        painter.save();
        painter.setClipPath(outline);
        if (asNightBackdrop)
            painter.fillRect(panel.rect, base);
        // Night: base colour, then the picture at 12% or 17%, then a 66% veil of base; paper mode
        // draws the picture alone at full strength.
        painter.setOpacity(asNightBackdrop ? panel.nightOpacity : 1.0);
        painter.drawImage(panel.rect, renderer.render(QString::fromLatin1(panel.picture), 1));
        if (asNightBackdrop) {
            painter.setOpacity(0.66);
            painter.fillRect(panel.rect, base);
        }
        painter.restore();
        // Stroked after restore, so it is neither clipped nor faded and the whole pen width shows.
        painter.setPen(QPen(QColor(0, 0, 0, 60), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
    }
    return sheet;
}
