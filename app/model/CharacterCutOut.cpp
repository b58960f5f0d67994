// The segmentation behind CharacterImageProcessor::pngDataWithBackgroundRemoved,
// built as a module of its own: OpenCV and the numeric libraries under it
// take milliseconds to load, which the program would otherwise pay at every
// start. The module is loaded on the first background removal. Any thread.
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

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

struct ForegroundNotFound {};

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
        throw ForegroundNotFound();

    cv::Mat backgroundModel;
    cv::Mat foregroundModel;
    cv::grabCut(colour, seed, cv::Rect(), backgroundModel, foregroundModel, grabCutIterations, cv::GC_INIT_WITH_MASK);

    const cv::Mat foreground = (seed == cv::GC_FGD) | (seed == cv::GC_PR_FGD);
    const int count = cv::countNonZero(foreground);
    if (count == 0 || count == int(seed.total()))
        throw ForegroundNotFound();
    if (foreground.size() == pixels.size())
        return foreground;
    // Scaled up, the mask's edge ramps across a reduced pixel, whose outer
    // half is mostly background: keep only the inner half of the ramp, or a
    // pale rim of the old background stays around the character.
    cv::Mat mask = resizedTo(foreground, pixels.size(), cv::INTER_LINEAR);
    mask.convertTo(mask, CV_8U, 2.0, -255.0);
    return mask;
}

} // namespace

// Makes the background of an RGBA8888 picture transparent in place: 0 when
// done, 1 when no foreground was found (nothing or everything came out as
// foreground), 2 for any other failure (then the pixels may be unchanged or
// partly written).
extern "C" __attribute__((visibility("default"))) int zedazurCutOutForeground(unsigned char *rgba, int width,
                                                                              int height, int bytesPerLine)
{
    try {
        cv::Mat pixels(height, width, CV_8UC4, rgba, size_t(bytesPerLine));
        const cv::Mat mask = foregroundMask(pixels);
        cv::Mat alpha;
        cv::extractChannel(pixels, alpha, 3);
        cv::multiply(alpha, mask, alpha, 1.0 / 255.0);
        cv::insertChannel(alpha, pixels, 3);
        return 0;
    } catch (const ForegroundNotFound &) {
        return 1;
    } catch (...) {
        return 2;
    }
}
