#include "model/BubblePictureCache.h"

#include "PosixError.h"

#include <QStandardPaths>

#include <xxhash.h>

#include <array>
#include <cstring>

namespace {

constexpr std::array<char, 8> magic{'z', 'b', 'u', 'b', 'b', 'l', 'e', '1'};
// Larger than any bubble at any pixel ratio; a bigger size is damage.
constexpr quint32 largestSide = 4096;
constexpr QImage::Format pictureFormat = QImage::Format_ARGB32_Premultiplied;

// Written in the machine's own byte order: the cache never leaves it.
struct Header {
    std::array<char, 8> magic;
    XXH128_canonical_t key;
    quint32 width;
    quint32 height;
    double devicePixelRatio;
    XXH64_canonical_t pixelsHash;
};

XXH128_canonical_t keyOf(const TodoBubbleMessage &message, QColor accent, double devicePixelRatio)
{
    QByteArray text = QByteArrayLiteral("qt ") + qVersion();
    for (const QString &run : {message.leading, message.emphasis, message.trailing})
        text += '\0' + run.toUtf8();
    text += '\0' + accent.name(QColor::HexArgb).toLatin1() + '\0' + QByteArray::number(devicePixelRatio, 'g', 17);
    XXH128_canonical_t key;
    XXH128_canonicalFromHash(&key, XXH3_128bits(text.constData(), size_t(text.size())));
    return key;
}

XXH64_canonical_t hashOf(const uchar *bytes, size_t size)
{
    XXH64_canonical_t hash;
    XXH64_canonicalFromHash(&hash, XXH3_64bits(bytes, size));
    return hash;
}

} // namespace

BubblePictureCache::BubblePictureCache(QString folder, FileSystem &files)
    : m_folder(std::move(folder)), m_files(&files)
{
}

BubblePictureCache BubblePictureCache::inUserCacheFolder()
{
    return BubblePictureCache(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                              + QStringLiteral("/Razozori/bubbles"));
}

QString BubblePictureCache::filePath(bool namesNextTask) const
{
    return m_folder + (namesNextTask ? QStringLiteral("/first-next-task") : QStringLiteral("/first-count"));
}

std::optional<QImage> BubblePictureCache::find(const TodoBubbleMessage &message, QColor accent,
                                               double devicePixelRatio, bool namesNextTask) const
{
    QByteArray bytes;
    try {
        bytes = m_files->readIfExists(filePath(namesNextTask)).value_or(QByteArray());
    } catch (const PosixError &) {
        return std::nullopt;
    }
    Header header;
    if (bytes.size() < qsizetype(sizeof header))
        return std::nullopt;
    std::memcpy(&header, bytes.constData(), sizeof header);
    const XXH128_canonical_t key = keyOf(message, accent, devicePixelRatio);
    if (header.magic != magic || std::memcmp(&header.key, &key, sizeof key) != 0
        || header.devicePixelRatio != devicePixelRatio || header.width == 0 || header.height == 0
        || header.width > largestSide || header.height > largestSide)
        return std::nullopt;
    const size_t pixelBytes = size_t(header.width) * header.height * 4;
    if (size_t(bytes.size()) != sizeof header + pixelBytes)
        return std::nullopt;
    const auto *pixels = reinterpret_cast<const uchar *>(bytes.constData()) + sizeof header;
    const XXH64_canonical_t hash = hashOf(pixels, pixelBytes);
    if (std::memcmp(&header.pixelsHash, &hash, sizeof hash) != 0)
        return std::nullopt;
    QImage picture(int(header.width), int(header.height), pictureFormat);
    std::memcpy(picture.bits(), pixels, pixelBytes);
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

void BubblePictureCache::keep(const TodoBubbleMessage &message, QColor accent, bool namesNextTask,
                              const QImage &picture) const
{
    if (picture.isNull() || picture.width() > int(largestSide) || picture.height() > int(largestSide))
        return;
    const QImage pixels = picture.convertToFormat(pictureFormat);
    const size_t pixelBytes = size_t(pixels.width()) * size_t(pixels.height()) * 4;
    const Header header{.magic = magic,
                        .key = keyOf(message, accent, picture.devicePixelRatio()),
                        .width = quint32(pixels.width()),
                        .height = quint32(pixels.height()),
                        .devicePixelRatio = picture.devicePixelRatio(),
                        .pixelsHash = hashOf(pixels.constBits(), pixelBytes)};

    // No sync: a picture torn by a crash only fails its hash and is drawn again.
    try {
        m_files->createFolder(m_folder);
        m_files->replaceWithoutSyncing(filePath(namesNextTask),
                                       {QByteArrayView(reinterpret_cast<const char *>(&header), sizeof header),
                                        QByteArrayView(reinterpret_cast<const char *>(pixels.constBits()),
                                                       qsizetype(pixelBytes))},
                                       FileSystem::FileMode(0600));
    } catch (const PosixError &) {
        // Drawn again at the next start.
    }
}

void BubblePictureCache::clear() const
{
    m_files->removeIfExists(m_folder);
}
