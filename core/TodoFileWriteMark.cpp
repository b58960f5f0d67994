/*
 * Builds and checks write marks: a 128-bit XXH3 hash over the file's bytes plus the open-items
 * offset, stored as 32 hex digits, a space, the decimal offset and a newline. openItemsEnd parses
 * a mark, bounds its offset by the bytes, and recomputes the hash over the whole byte view; only
 * an exact match yields the offset.
 */
#include "TodoFileWriteMark.h"

#include <QFileInfo>

#include <xxhash.h>

#include <charconv>
#include <memory>
#include <new>

namespace {

// XXH3-128 of the text followed by the offset (8 bytes, little-endian), as
// 32 hex digits.
QByteArray hexDigest(const QList<QByteArrayView> &pieces, qsizetype openItemsEnd)
{
    // The streaming state hashes the pieces one after another without joining them, so a mark of
    // several pieces equals the mark of their concatenation, which openItemsEnd hashes as one
    // piece.
    const std::unique_ptr<XXH3_state_t, decltype(&XXH3_freeState)> state(XXH3_createState(), XXH3_freeState);
    if (!state)
        throw std::bad_alloc();
    unsigned char offset[8];
    // Fixed little-endian bytes keep the mark the same on any host: offset 300 (0x12C) gives 2C 01
    // 00 00 00 00 00 00.
    for (int i = 0; i < 8; ++i)
        offset[i] = static_cast<unsigned char>(quint64(openItemsEnd) >> (8 * i));
    XXH3_128bits_reset(state.get());
    for (const QByteArrayView piece : pieces)
        XXH3_128bits_update(state.get(), piece.data(), static_cast<size_t>(piece.size()));
    XXH3_128bits_update(state.get(), offset, sizeof offset);
    XXH128_canonical_t canonical;
    // The canonical form fixes the byte order of the digest, so the hex text does not depend on
    // the host.
    XXH128_canonicalFromHash(&canonical, XXH3_128bits_digest(state.get()));
    return QByteArray(reinterpret_cast<const char *>(canonical.digest), sizeof canonical.digest).toHex();
}

} // namespace

namespace TodoFileWriteMark {

QString pathFor(const QString &todoFilePath)
{
    const QFileInfo file(todoFilePath);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".written");
}

QByteArray of(const QList<QByteArrayView> &pieces, qsizetype openItemsEnd)
{
    // The offset is written in plain decimal so from_chars in openItemsEnd reads it back whole:
    // offset 300 makes the mark end " 300\n".
    return hexDigest(pieces, openItemsEnd) + ' ' + QByteArray::number(openItemsEnd) + '\n';
}

std::optional<qsizetype> openItemsEnd(QByteArrayView bytes, QByteArrayView mark)
{
    // "<32 hex digits> <offset>\n", nothing else.
    constexpr qsizetype digestSize = 32;
    // The shortest valid mark is 35 bytes: 32 digits, the space, one offset digit and the newline.
    if (mark.size() < digestSize + 3 || mark.at(digestSize) != ' ' || !mark.endsWith('\n'))
        return std::nullopt;
    const QByteArrayView digits = mark.sliced(digestSize + 1).chopped(1);
    qsizetype openItemsEnd = 0;
    const auto [end, error] = std::from_chars(digits.begin(), digits.end(), openItemsEnd);
    // The whole text between space and newline must be the number; an offset below 1 or past the
    // end of the bytes is refused before any hashing.
    if (error != std::errc() || end != digits.end() || openItemsEnd < 1 || openItemsEnd > bytes.size())
        return std::nullopt;
    if (mark.first(digestSize) != hexDigest({bytes}, openItemsEnd))
        return std::nullopt;
    return openItemsEnd;
}

} // namespace TodoFileWriteMark
