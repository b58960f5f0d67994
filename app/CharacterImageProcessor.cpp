#include "CharacterImageProcessor.h"

#include "AppearanceError.h"

#include <QBuffer>
#include <QImageWriter>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace CharacterImageProcessor {

namespace {

// Segmentation works on at most this many pixels across; the cut-out is
// shown at a few hundred pixels, so detail beyond that buys nothing.
constexpr int segmentationSide = 384;
constexpr int grabCutIterations = 5;
// The band along the edges taken as certain background, as a share of the
// shorter side.
constexpr double borderShare = 0.02;
// Pixels less opaque than this are background from the start.
constexpr int opaqueEnough = 128;

std::optional<QByteArray> encodedPNG(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return std::nullopt;
    return bytes;
}

// A view of an RGBA8888 picture's pixels; writing through it writes the
// picture (detached from any copy first).
cv::Mat pixelView(QImage &rgba)
{
    return cv::Mat(rgba.height(), rgba.width(), CV_8UC4, rgba.bits(), size_t(rgba.bytesPerLine()));
}

cv::Mat resizedTo(const cv::Mat &source, cv::Size size, int interpolation)
{
    if (source.size() == size)
        return source;
    cv::Mat resized;
    cv::resize(source, resized, size, 0, 0, interpolation);
    return resized;
}

// Foreground 255, background 0, at the picture's own size.
cv::Mat foregroundMask(const cv::Mat &pixels)
{
    const double scale = std::min(1.0, double(segmentationSide) / std::max(pixels.cols, pixels.rows));
    const cv::Size small(std::max(1, int(std::lround(pixels.cols * scale))),
                         std::max(1, int(std::lround(pixels.rows * scale))));
    const cv::Mat reduced = resizedTo(pixels, small, cv::INTER_AREA);
    cv::Mat colour;
    cv::Mat alpha;
    cv::cvtColor(reduced, colour, cv::COLOR_RGBA2RGB);
    cv::extractChannel(reduced, alpha, 3);

    cv::Mat seed(small, CV_8UC1, cv::Scalar(cv::GC_PR_FGD));
    seed.setTo(cv::GC_BGD, alpha < opaqueEnough);
    const int border = std::max(1, int(std::lround(std::min(small.width, small.height) * borderShare)));
    const int across = std::min(border, small.width);
    const int down = std::min(border, small.height);
    seed.rowRange(0, down).setTo(cv::GC_BGD);
    seed.rowRange(small.height - down, small.height).setTo(cv::GC_BGD);
    seed.colRange(0, across).setTo(cv::GC_BGD);
    seed.colRange(small.width - across, small.width).setTo(cv::GC_BGD);
    if (cv::countNonZero(seed == cv::GC_PR_FGD) == 0)
        throw AppearanceError(AppearanceError::Kind::foregroundNotFound);

    cv::Mat backgroundModel;
    cv::Mat foregroundModel;
    cv::grabCut(colour, seed, cv::Rect(), backgroundModel, foregroundModel, grabCutIterations, cv::GC_INIT_WITH_MASK);

    const cv::Mat foreground = (seed == cv::GC_FGD) | (seed == cv::GC_PR_FGD);
    const int count = cv::countNonZero(foreground);
    if (count == 0 || count == int(seed.total()))
        throw AppearanceError(AppearanceError::Kind::foregroundNotFound);
    if (foreground.size() == pixels.size())
        return foreground;
    // Scaled up, the mask's edge ramps across a reduced pixel, whose outer
    // half is mostly background: keep only the inner half of the ramp, or a
    // pale rim of the old background stays around the character.
    cv::Mat mask = resizedTo(foreground, pixels.size(), cv::INTER_LINEAR);
    mask.convertTo(mask, CV_8U, 2.0, -255.0);
    return mask;
}

QImage cutOut(const QImage &image)
{
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    if (rgba.isNull())
        throw AppearanceError(AppearanceError::Kind::backgroundRemovalFailed);
    cv::Mat pixels = pixelView(rgba);
    const cv::Mat mask = foregroundMask(pixels);
    cv::Mat alpha;
    cv::extractChannel(pixels, alpha, 3);
    cv::multiply(alpha, mask, alpha, 1.0 / 255.0);
    cv::insertChannel(alpha, pixels, 3);
    return rgba;
}

} // namespace

QByteArray normalizedPNGData(const QImage &image)
{
    if (image.isNull())
        throw AppearanceError(AppearanceError::Kind::unsupportedImage);
    const std::optional<QByteArray> png = encodedPNG(image);
    if (!png)
        throw AppearanceError(AppearanceError::Kind::unsupportedImage);
    return *png;
}

QByteArray pngDataWithBackgroundRemoved(const QImage &image)
{
    if (image.isNull())
        throw AppearanceError(AppearanceError::Kind::unsupportedImage);
    std::optional<QByteArray> png;
    try {
        png = encodedPNG(cutOut(image));
    } catch (const AppearanceError &) {
        throw;
    } catch (...) {
        throw AppearanceError(AppearanceError::Kind::backgroundRemovalFailed);
    }
    if (!png)
        throw AppearanceError(AppearanceError::Kind::backgroundRemovalFailed);
    return *png;
}

} // namespace CharacterImageProcessor
