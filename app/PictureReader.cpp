#include "PictureReader.h"

#include <QFile>
#include <QImageReader>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace PictureReader {

namespace {

template <typename T, void (*release)(T *)>
struct HeifDeleter {
    void operator()(T *object) const { release(object); }
};
template <typename T, void (*release)(T *)>
using HeifPointer = std::unique_ptr<T, HeifDeleter<T, release>>;

using HeifContext = HeifPointer<heif_context, heif_context_free>;
using HeifHandle = HeifPointer<const heif_image_handle, heif_image_handle_release>;
using HeifImage = HeifPointer<const heif_image, heif_image_release>;

// The same ceiling Qt's own readers keep to.
bool fitsAllocationLimit(qint64 width, qint64 height)
{
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return width > 0 && height > 0 && (limitBytes <= 0 || width * height * 4 <= limitBytes);
}

} // namespace

std::optional<QImage> read(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (!image.isNull())
        return image;
    return readHEIF(path);
}

std::optional<QImage> readHEIF(const QString &path)
{
    const HeifContext context(heif_context_alloc());
    if (!context)
        return std::nullopt;
    if (heif_context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    const HeifHandle handle(rawHandle);
    if (!fitsAllocationLimit(heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get())))
        return std::nullopt;

    const bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get());
    heif_image *rawImage = nullptr;
    if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                          hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code != heif_error_Ok)
        return std::nullopt;
    const HeifImage image(rawImage);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || width <= 0 || height <= 0)
        return std::nullopt;

    QImage picture(width, height, hasAlpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (picture.isNull())
        return std::nullopt;
    const size_t rowBytes = size_t(width) * (hasAlpha ? 4 : 3);
    for (int y = 0; y < height; ++y)
        std::memcpy(picture.scanLine(y), pixels + qsizetype(y) * stride, rowBytes);
    return picture;
}

} // namespace PictureReader
