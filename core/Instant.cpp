#include "Instant.h"

#include <chrono>
#include <QTimeZone>

#include <cmath>

namespace InstantClock {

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

QDateTime toDateTime(Instant instant)
{
    const double milliseconds = std::floor(toUnixSeconds(instant) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), QTimeZone::systemTimeZone());
}

} // namespace InstantClock
