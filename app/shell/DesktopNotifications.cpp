#include "shell/DesktopNotifications.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
constexpr int answerTimeoutMilliseconds = 5000;
// Urgency levels of the desktop notification protocol: 0 low, 1 normal, 2 critical.
constexpr uchar normalUrgency = 1;

} // namespace

DesktopNotifications::DesktopNotifications(QDBusConnection bus, QObject *parent)
    : NotificationService(parent), m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    m_bus.connect(QString(), path, interface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(uint, QString)));
    m_bus.connect(QString(), path, interface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(uint, uint)));
}

void DesktopNotifications::show(const Notification &notification, std::function<void(std::optional<uint>)> shown)
{
    if (!m_bus.isConnected()) {
        shown(std::nullopt);
        return;
    }
    QStringList actions;
    for (const auto &[key, label] : notification.actions)
        actions << key << label;
    const QVariantMap hints{
        {QStringLiteral("urgency"), QVariant::fromValue(normalUrgency)},
        {QStringLiteral("desktop-entry"), QStringLiteral("app.zedazur")},
        {QStringLiteral("category"), QStringLiteral("x-zedazur.reminder")},
    };
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    call << QStringLiteral("제다주르") << uint(notification.replacing.value_or(0)) << QStringLiteral("app.zedazur")
         << notification.summary << notification.body << actions << hints << int(0);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, answerTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, shown = std::move(shown)] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (!reply.isValid()) {
            shown(std::nullopt);
            return;
        }
        m_ids.append(reply.value());
        shown(reply.value());
    });
}

void DesktopNotifications::close(uint id)
{
    if (!m_bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("CloseNotification"));
    call << id;
    m_bus.asyncCall(call, answerTimeoutMilliseconds);
}

void DesktopNotifications::onActionInvoked(uint id, const QString &key)
{
    if (m_ids.contains(id))
        Q_EMIT actionInvoked(id, key);
}

void DesktopNotifications::onNotificationClosed(uint id, uint)
{
    if (m_ids.removeAll(id) > 0)
        Q_EMIT closed(id);
}
