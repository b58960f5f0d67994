#pragma once

#include "Instant.h"

#include <QObject>

#include <optional>

// One wake-up at an instant of the wall clock, and word when that clock
// cannot be trusted any more: the reminders wait on it instead of polling.
// SystemWakeTimer is the computer's; tests drive their own. Main thread only.
class WakeTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Wakes once at `at` (at once when it has passed); none: not at all. A
    // new call replaces the last.
    virtual void wakeAt(std::optional<Instant> at) = 0;

Q_SIGNALS:
    // The instant came (or went by while the computer slept).
    void woke();
    // The wall clock was set, the time zone changed, or the computer woke
    // from a suspend: whatever was planned may be wrong.
    void clockChanged();
};
