#include "shell/SystemWakeTimer.h"

#include <QDBusConnection>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimeZone>

#include <cerrno>
#include <cmath>

#include <sys/timerfd.h>
#include <unistd.h>

namespace {

const QString zoneFile = QStringLiteral("/etc/localtime");
// The zone file is replaced, not written: its folder tells of the new one.
const QString zoneFolder = QStringLiteral("/etc");

} // namespace

SystemWakeTimer::SystemWakeTimer(QObject *parent)
    : WakeTimer(parent), m_zoneID(QTimeZone::systemTimeZoneId())
{
    m_fd = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &SystemWakeTimer::onTimerReadable);
    }
    QDBusConnection::systemBus().connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                                         QStringLiteral("org.freedesktop.login1.Manager"),
                                         QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
    m_zoneWatcher = new QFileSystemWatcher(this);
    m_zoneWatcher->addPaths({zoneFile, zoneFolder});
    connect(m_zoneWatcher, &QFileSystemWatcher::fileChanged, this, &SystemWakeTimer::onZoneFileChanged);
    connect(m_zoneWatcher, &QFileSystemWatcher::directoryChanged, this, &SystemWakeTimer::onZoneFileChanged);
}

SystemWakeTimer::~SystemWakeTimer()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void SystemWakeTimer::wakeAt(std::optional<Instant> at)
{
    if (m_fd < 0)
        return;
    itimerspec spec{};
    if (at) {
        const double unix = std::max(InstantClock::toUnixSeconds(*at), 0.0);
        spec.it_value.tv_sec = time_t(std::floor(unix));
        spec.it_value.tv_nsec = long((unix - std::floor(unix)) * 1e9);
        // All zeros would disarm it; the epoch itself has long passed.
        if (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0)
            spec.it_value.tv_nsec = 1;
    }
    ::timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
}

void SystemWakeTimer::onTimerReadable()
{
    quint64 expirations = 0;
    const ssize_t read = ::read(m_fd, &expirations, sizeof expirations);
    if (read < 0 && errno == ECANCELED)
        Q_EMIT clockChanged();
    else if (read == sizeof expirations)
        Q_EMIT woke();
}

void SystemWakeTimer::onPrepareForSleep(bool sleeping)
{
    if (!sleeping)
        Q_EMIT clockChanged();
}

void SystemWakeTimer::onZoneFileChanged()
{
    // A replaced file drops out of the watch.
    if (!m_zoneWatcher->files().contains(zoneFile))
        m_zoneWatcher->addPath(zoneFile);
    const QByteArray zoneID = QTimeZone::systemTimeZoneId();
    if (zoneID == m_zoneID)
        return;
    m_zoneID = zoneID;
    Q_EMIT clockChanged();
}
