#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The desktop's notification service as the reminders use it: show a
// notification with actions, close it, and hear which action the person
// chose. DesktopNotifications speaks to the session's
// org.freedesktop.Notifications; tests give their own. Main thread only.
class NotificationService : public QObject
{
    Q_OBJECT

public:
    struct Notification {
        QString summary;
        QString body;
        // Action key and the label the service shows; the key "default" is
        // the notification's own click.
        QList<std::pair<QString, QString>> actions;
        // A notification of ours still showing that this one replaces.
        std::optional<uint> replacing;
    };

    using QObject::QObject;

    // Shows `notification`; `shown` is then called with the id the service
    // gave it, or none when no service took it (no session bus, no service,
    // an error or no answer in time).
    virtual void show(const Notification &notification, std::function<void(std::optional<uint> id)> shown) = 0;
    virtual void close(uint id) = 0;

Q_SIGNALS:
    // The person chose the action with `key` on the notification `id` (the
    // service closes it by itself).
    void actionInvoked(uint id, const QString &key);
    // The notification `id` is gone (expired, dismissed, closed).
    void closed(uint id);
};
