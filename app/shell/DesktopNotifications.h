#pragma once

#include "model/NotificationService.h"

#include <QDBusConnection>

// Notifications through the session's org.freedesktop.Notifications over
// D-Bus: Notify with the program's name "제다주르" and icon "app.zedazur",
// the actions, normal urgency and no expiry (a reminder stays until the
// person acts on it); CloseNotification; and the service's ActionInvoked and
// NotificationClosed signals. Calls are asynchronous, so a slow or hung
// service never holds the main thread; one that does not answer in five
// seconds counts as none. Signals are taken from whichever connection sends
// them on the service's path (a service that starts after the program is
// heard), only for ids this object was given.
class DesktopNotifications : public NotificationService
{
    Q_OBJECT

public:
    explicit DesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus(), QObject *parent = nullptr);

    void show(const Notification &notification, std::function<void(std::optional<uint> id)> shown) override;
    void close(uint id) override;

private Q_SLOTS:
    void onActionInvoked(uint id, const QString &key);
    void onNotificationClosed(uint id, uint reason);

private:
    QDBusConnection m_bus;
    QList<uint> m_ids;
};
