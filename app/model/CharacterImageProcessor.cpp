#include "model/CharacterImageProcessor.h"

#include "ProgramModule.h"
#include "model/AppearanceError.h"

#include <QBuffer>
#include <QImageWriter>

namespace CharacterImageProcessor {

namespace {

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

// The segmentation, in a module loaded on first use (CharacterCutOut.cpp).
// Null when it cannot be loaded. Any thread.
using CutOutForeground = int (*)(unsigned char *rgba, int width, int height, int bytesPerLine);
CutOutForeground cutOutForeground()
{
    static const auto function = reinterpret_cast<CutOutForeground>(ProgramModule::resolve(
        QStringLiteral(ZEDAZUR_CUTOUT_MODULE_NAME), QStringLiteral(ZEDAZUR_CUTOUT_MODULE_PATH), "zedazurCutOutForeground"));
    return function;
}

QImage cutOut(const QImage &image)
{
    QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const CutOutForeground function = cutOutForeground();
    if (rgba.isNull() || !function)
        throw AppearanceError(AppearanceError::Kind::backgroundRemovalFailed);
    switch (function(rgba.bits(), rgba.width(), rgba.height(), int(rgba.bytesPerLine()))) {
    case 0: return rgba;
    case 1: throw AppearanceError(AppearanceError::Kind::foregroundNotFound);
    default: throw AppearanceError(AppearanceError::Kind::backgroundRemovalFailed);
    }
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
