#include "model/PictureReader.h"

#include <QFile>
#include <QImageReader>
#include <QLibrary>

#include <libheif/heif.h>

#include <cstring>
#include <memory>
#include <optional>

namespace PictureReader {

namespace {

// libheif, with the HEVC and AV1 codecs it links, takes several milliseconds
// to load and relocate, a large part of the desktop program's start-up; it
// is loaded on the first HEIF picture instead. Null when it cannot be.
struct HeifLibrary {
#define ZEDAZUR_HEIF_FUNCTION(name) decltype(&::heif_##name) name = nullptr;
#define ZEDAZUR_HEIF_FUNCTIONS(X)                                                                                      \
    X(context_alloc)                                                                                                   \
    X(context_free)                                                                                                    \
    X(context_read_from_file)                                                                                          \
    X(context_get_primary_image_handle)                                                                                \
    X(image_handle_release)                                                                                            \
    X(image_handle_get_width)                                                                                          \
    X(image_handle_get_height)                                                                                         \
    X(image_handle_has_alpha_channel)                                                                                  \
    X(decode_image)                                                                                                    \
    X(image_release)                                                                                                   \
    X(image_get_width)                                                                                                 \
    X(image_get_height)                                                                                                \
    X(image_get_plane_readonly)
    ZEDAZUR_HEIF_FUNCTIONS(ZEDAZUR_HEIF_FUNCTION)

    // Loaded once per process, from any thread.
    static const HeifLibrary *instance()
    {
        static const std::optional<HeifLibrary> library = load();
        return library ? &*library : nullptr;
    }

private:
    static std::optional<HeifLibrary> load()
    {
        QLibrary file(QStringLiteral("heif"), LIBHEIF_NUMERIC_VERSION >> 24);
        if (!file.load())
            return std::nullopt;
        HeifLibrary library;
        bool complete = true;
#define ZEDAZUR_HEIF_RESOLVE(name)                                                                                     \
    library.name = reinterpret_cast<decltype(library.name)>(file.resolve("heif_" #name));                             \
    complete = complete && library.name;
        ZEDAZUR_HEIF_FUNCTIONS(ZEDAZUR_HEIF_RESOLVE)
#undef ZEDAZUR_HEIF_RESOLVE
        // Never unloaded: the functions stay valid for the process.
        return complete ? std::optional(library) : std::nullopt;
    }
#undef ZEDAZUR_HEIF_FUNCTIONS
#undef ZEDAZUR_HEIF_FUNCTION
};

// Owns a libheif object and releases it through the loaded library.
template <typename T>
class HeifPointer
{
public:
    HeifPointer(T *object, void (*release)(T *)) : m_object(object), m_release(release) {}
    ~HeifPointer()
    {
        if (m_object)
            m_release(m_object);
    }
    HeifPointer(const HeifPointer &) = delete;
    HeifPointer &operator=(const HeifPointer &) = delete;
    T *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T *m_object;
    void (*m_release)(T *);
};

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
    const HeifLibrary *heif = HeifLibrary::instance();
    if (!heif)
        return std::nullopt;
    const HeifPointer<heif_context> context(heif->context_alloc(), heif->context_free);
    if (!context)
        return std::nullopt;
    if (heif->context_read_from_file(context.get(), QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok)
        return std::nullopt;
    heif_image_handle *rawHandle = nullptr;
    if (heif->context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return std::nullopt;
    const HeifPointer<const heif_image_handle> handle(rawHandle, heif->image_handle_release);
    if (!fitsAllocationLimit(heif->image_handle_get_width(handle.get()), heif->image_handle_get_height(handle.get())))
        return std::nullopt;

    const bool hasAlpha = heif->image_handle_has_alpha_channel(handle.get());
    heif_image *rawImage = nullptr;
    if (heif->decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
                           hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr)
            .code != heif_error_Ok)
        return std::nullopt;
    const HeifPointer<const heif_image> image(rawImage, heif->image_release);
    const int width = heif->image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif->image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *pixels = heif->image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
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
