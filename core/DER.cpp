#include "DER.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace DER {

namespace {

constexpr std::uint8_t booleanTrue = 0xFF;
constexpr int lastUTCTimeYear = 2049;
// 1950-01-01T00:00:00Z and 9999-12-31T23:59:59Z in Unix seconds.
constexpr double earliestEncodableUnixSeconds = -631152000;
constexpr double latestEncodableUnixSeconds = 253402300799;

// The 7-bit groups of value, most significant first, continuation bit on all but the last.
void appendBase128(QByteArray &content, std::uint64_t value)
{
    QByteArray groups;
    do {
        groups.prepend(static_cast<char>((value & 0x7F) | (groups.isEmpty() ? 0x00 : 0x80)));
        value >>= 7;
    } while (value != 0);
    content.append(groups);
}

QList<std::uint64_t> parsedArcs(const QString &dottedText)
{
    QList<std::uint64_t> arcs;
    for (const QString &part : dottedText.split(QLatin1Char('.'))) {
        // toULongLong also takes a sign or spaces; an arc is digits only.
        const bool digitsOnly =
            !part.isEmpty() && std::all_of(part.cbegin(), part.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        bool parsed = false;
        const std::uint64_t arc = part.toULongLong(&parsed);
        if (digitsOnly && parsed)
            arcs.append(arc);
    }
    return arcs;
}

} // namespace

QByteArray length(std::uint64_t count)
{
    if (count < 0x80)
        return QByteArray(1, static_cast<char>(count));
    QByteArray bytes;
    for (; count != 0; count >>= 8)
        bytes.prepend(static_cast<char>(count & 0xFF));
    bytes.prepend(static_cast<char>(0x80 + bytes.size()));
    return bytes;
}

QByteArray tagged(std::uint8_t tag, const QByteArray &content)
{
    QByteArray encoded(1, static_cast<char>(tag));
    encoded.append(length(static_cast<std::uint64_t>(content.size())));
    encoded.append(content);
    return encoded;
}

QByteArray sequence(const QList<QByteArray> &elements, std::uint8_t tag)
{
    QByteArray content;
    for (const QByteArray &element : elements)
        content.append(element);
    return tagged(tag, content);
}

QByteArray objectIdentifier(const QString &dottedText)
{
    const QList<std::uint64_t> arcs = parsedArcs(dottedText);
    if (arcs.size() < 2 || arcs[0] > 255 || arcs[1] > 255 || 40 * arcs[0] + arcs[1] > 255)
        throw std::invalid_argument("object identifier needs two leading arcs that fit one byte");
    QByteArray content(1, static_cast<char>(40 * arcs[0] + arcs[1]));
    for (qsizetype index = 2; index < arcs.size(); ++index)
        appendBase128(content, arcs[index]);
    return tagged(Tag::objectIdentifier, content);
}

QByteArray integer(const QByteArray &unsignedBigEndian)
{
    qsizetype firstSignificant = 0;
    while (firstSignificant < unsignedBigEndian.size() && unsignedBigEndian[firstSignificant] == '\0')
        ++firstSignificant;
    QByteArray content = unsignedBigEndian.mid(firstSignificant);
    if (content.isEmpty())
        content = QByteArray(1, '\0');
    // A set top bit would read as negative.
    if (static_cast<unsigned char>(content[0]) & 0x80)
        content.prepend('\0');
    return tagged(Tag::integer, content);
}

QByteArray bitString(const QByteArray &bytes, std::uint8_t unusedBits)
{
    QByteArray content(1, static_cast<char>(unusedBits));
    content.append(bytes);
    return tagged(Tag::bitString, content);
}

QByteArray extensionValue(const QString &oid, bool critical, const QByteArray &encodedValue)
{
    QList<QByteArray> elements{objectIdentifier(oid)};
    if (critical)
        elements.append(tagged(Tag::boolean, QByteArray(1, static_cast<char>(booleanTrue))));
    elements.append(tagged(Tag::octetString, encodedValue));
    return sequence(elements);
}

QByteArray certificateTime(Instant instant)
{
    const double unixSeconds = std::floor(InstantClock::toUnixSeconds(instant));
    if (!(unixSeconds >= earliestEncodableUnixSeconds && unixSeconds <= latestEncodableUnixSeconds))
        throw std::invalid_argument("certificate time outside the years 1950 to 9999");
    const auto wholeSeconds = static_cast<qint64>(unixSeconds);
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(wholeSeconds, QTimeZone::utc());
    // The C locale keeps the digits ASCII whatever the user's locale is.
    const QLocale posix = QLocale::c();
    if (utc.date().year() > lastUTCTimeYear)
        return tagged(Tag::generalizedTime, posix.toString(utc, QStringLiteral("yyyyMMddHHmmss'Z'")).toLatin1());
    return tagged(Tag::utcTime, posix.toString(utc, QStringLiteral("yyMMddHHmmss'Z'")).toLatin1());
}

} // namespace DER
