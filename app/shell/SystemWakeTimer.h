#pragma once

#include "model/WakeTimer.h"

#include <QString>

class QFileSystemWatcher;
class QSocketNotifier;

// The computer's wake timer: a timerfd on the real-time clock armed for an
// absolute instant, so a suspend neither delays nor loses it (it fires on
// resume when its instant has passed), and armed to be cancelled when the
// clock is set, which is reported as clockChanged(). Also clockChanged():
// logind's PrepareForSleep(false) on the system bus (the computer woke up)
// and a change of the system time zone (/etc/localtime replaced), both
// event-driven. Where any of these is missing (no system bus, no /etc/localtime) it goes without.
class SystemWakeTimer : public WakeTimer
{
    Q_OBJECT

public:
    explicit SystemWakeTimer(QObject *parent = nullptr);
    ~SystemWakeTimer() override;

    void wakeAt(std::optional<Instant> at) override;

private Q_SLOTS:
    void onPrepareForSleep(bool sleeping);

private:
    void onTimerReadable();
    void onZoneFileChanged();

    int m_fd = -1;
    QSocketNotifier *m_notifier = nullptr;
    QFileSystemWatcher *m_zoneWatcher = nullptr;
    QByteArray m_zoneID;
};
