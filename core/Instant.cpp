#include "Instant.h"

#include <chrono>

#include <bit>
#include <cmath>
#include <cstdint>

namespace InstantClock {

namespace {

// Milliseconds since 1970 that QDateTime still places in any zone: the qint64
// range less a margin for the largest zone offsets, so no conversion of an
// accepted instant overflows.
constexpr double maximumUnixMilliseconds = 9.2e18;

double unixMilliseconds(Instant instant)
{
    return std::floor(toUnixSeconds(instant) * 1000.0);
}

} // namespace

Instant now()
{
    using namespace std::chrono;
    const auto sinceEpoch = duration_cast<nanoseconds>(system_clock::now().time_since_epoch());
    return fromUnixSeconds(static_cast<double>(sinceEpoch.count()) / 1e9);
}

Instant fromDateTime(const QDateTime &dateTime)
{
    return fromUnixSeconds(static_cast<double>(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

bool isRepresentable(Instant instant)
{
    // Also false for NaN, whose comparisons all fail.
    return std::abs(unixMilliseconds(instant)) <= maximumUnixMilliseconds;
}

QDateTime toDateTime(Instant instant, const QTimeZone &zone)
{
    if (!isRepresentable(instant))
        return {};
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(unixMilliseconds(instant)), zone);
}

bool isIdentical(Instant a, Instant b)
{
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace InstantClock
