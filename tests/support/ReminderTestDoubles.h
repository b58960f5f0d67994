#pragma once

// Stand-ins for what the reminders go through (tests/app): a notification
// service that records what it is asked to show, and a wake timer the test
// fires. Header-only: they need the desktop program's library.

#include "model/NotificationService.h"
#include "model/WakeTimer.h"

// Shows by recording, with ids 1, 2, …; `available` false: no service
// takes anything.
class RecordingNotifications : public NotificationService
{
public:
    struct Shown {
        Notification notification;
        uint id;
    };
    void show(const Notification &notification, std::function<void(std::optional<uint>)> shown) override
    {
        if (!available) {
            shown(std::nullopt);
            return;
        }
        this->shown.append({notification, nextID});
        shown(nextID++);
    }
    void close(uint id) override { closed.append(id); }
    // The person chose the action `key` on notification `id`.
    void invoke(uint id, const QString &key) { Q_EMIT actionInvoked(id, key); }

    bool available = true;
    uint nextID = 1;
    QList<Shown> shown;
    QList<uint> closed;
};

// Records when it is set for; the test says when it fires and when the
// clock moved.
class ManualWakeTimer : public WakeTimer
{
public:
    void wakeAt(std::optional<Instant> at) override { armedAt = at; }
    void fire() { Q_EMIT woke(); }
    void clockSet() { Q_EMIT clockChanged(); }
    std::optional<Instant> armedAt;
};
