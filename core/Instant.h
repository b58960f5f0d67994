#pragma once

#include <QDateTime>
#include <QTimeZone>

// An instant: seconds since 2001-01-01T00:00:00Z as a binary64 number. Stored
// files and sync messages keep its exact bit pattern, so it is a plain double.
using Instant = double;

namespace InstantClock {

// Seconds between the Unix epoch and the 2001 reference instant.
inline constexpr double referenceFromUnixEpoch = 978307200.0;

Instant now();
Instant fromDateTime(const QDateTime &dateTime);
// Whether the instant is a date at all: finite, and within the span a
// QDateTime holds in every zone (about 290 million years either side of
// 1970). Anything else (NaN, infinities, 1e300) names no day or time.
bool isRepresentable(Instant instant);
// An invalid QDateTime for an instant that is not representable.
QDateTime toDateTime(Instant instant, const QTimeZone &zone = QTimeZone::systemTimeZone());
inline Instant fromUnixSeconds(double seconds) { return seconds - referenceFromUnixEpoch; }
inline double toUnixSeconds(Instant instant) { return instant + referenceFromUnixEpoch; }
// Equal bit patterns: what the stored form compares. Unlike ==, it holds for
// NaN and tells -0 from +0, which are written differently.
bool isIdentical(Instant a, Instant b);

} // namespace InstantClock
