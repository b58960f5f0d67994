#pragma once

#include <QDateTime>

// An instant: seconds since 2001-01-01T00:00:00Z as a binary64 number. Stored
// files and sync messages keep its exact bit pattern, so it is a plain double.
using Instant = double;

namespace InstantClock {

// Seconds between the Unix epoch and the 2001 reference instant.
inline constexpr double referenceFromUnixEpoch = 978307200.0;

Instant now();
Instant fromDateTime(const QDateTime &dateTime);
QDateTime toDateTime(Instant instant);
inline Instant fromUnixSeconds(double seconds) { return seconds - referenceFromUnixEpoch; }
inline double toUnixSeconds(Instant instant) { return instant + referenceFromUnixEpoch; }

} // namespace InstantClock
