#pragma once

#include "Instant.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// The small DER encoder behind the server certificate; internal to the core
// library. Each function returns complete encoded bytes. Only definite
// lengths and single-byte tags are produced, which is all X.509 needs here.
namespace DER {

namespace Tag {
inline constexpr std::uint8_t boolean = 0x01;
inline constexpr std::uint8_t integer = 0x02;
inline constexpr std::uint8_t bitString = 0x03;
inline constexpr std::uint8_t octetString = 0x04;
inline constexpr std::uint8_t objectIdentifier = 0x06;
inline constexpr std::uint8_t utf8String = 0x0C;
inline constexpr std::uint8_t utcTime = 0x17;
inline constexpr std::uint8_t generalizedTime = 0x18;
inline constexpr std::uint8_t sequence = 0x30;
inline constexpr std::uint8_t set = 0x31;
} // namespace Tag

// Short form below 128, else 0x80 + count followed by the minimal big-endian bytes.
QByteArray length(std::uint64_t count);
QByteArray tagged(std::uint8_t tag, const QByteArray &content);
// The already encoded elements concatenated under tag (SEQUENCE unless told).
QByteArray sequence(const QList<QByteArray> &elements, std::uint8_t tag = Tag::sequence);
// Dotted decimal arcs; parts that are not unsigned decimal numbers are
// skipped. Throws std::invalid_argument for fewer than two arcs or when
// 40 × first + second exceeds 255.
QByteArray objectIdentifier(const QString &dottedText);
// The bytes as an unsigned big-endian number, minimally encoded.
QByteArray integer(const QByteArray &unsignedBigEndian);
QByteArray bitString(const QByteArray &bytes, std::uint8_t unusedBits);
// Extension SEQUENCE: OID, BOOLEAN TRUE only when critical, OCTET STRING of the value.
QByteArray extensionValue(const QString &oid, bool critical, const QByteArray &encodedValue);
// UTCTime "yyMMddHHmmssZ" up to year 2049, GeneralizedTime
// "yyyyMMddHHmmssZ" after, in UTC; fractions of a second are dropped.
// Throws std::invalid_argument outside 1950-01-01 to 9999-12-31 UTC (or for
// a non-finite instant), where neither form would read back the same.
QByteArray certificateTime(Instant instant);

} // namespace DER
