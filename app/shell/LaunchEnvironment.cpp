#include "shell/LaunchEnvironment.h"

#include "TodoFileChoice.h"

#include <QDir>
#include <QFileInfo>

namespace LaunchEnvironment {

namespace {

bool isSetAndNotEmpty(const char *name)
{
    return !qEnvironmentVariableIsEmpty(name);
}

} // namespace

LaunchOpening launchOpening()
{
    if (TodoFileChoice::isEnvironmentFlagOn("ZEDAZUR_OPEN_MENU_BAR_WEEK"))
        return LaunchOpening::trayWeek;
    if (TodoFileChoice::isEnvironmentFlagOn("ZEDAZUR_OPEN_PANEL"))
        return LaunchOpening::panel;
    return LaunchOpening::none;
}

bool disablesEventMonitors()
{
    return TodoFileChoice::isEnvironmentFlagOn("ZEDAZUR_DISABLE_EVENT_MONITORS");
}

bool disablesGlobalMonitor()
{
    return TodoFileChoice::isEnvironmentFlagOn("ZEDAZUR_DISABLE_GLOBAL_MONITOR");
}

bool disablesMobileSyncBootstrap()
{
    return TodoFileChoice::isEnvironmentFlagOn("ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP");
}

bool previewEditsFirst()
{
    return TodoFileChoice::isEnvironmentFlagOn("ZEDAZUR_PREVIEW_EDIT_FIRST");
}

std::optional<LocalSyncPeerEndpoint> syncListenAddress()
{
    const QString text = qEnvironmentVariable("ZEDAZUR_SYNC_LISTEN").trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return LocalSyncPeerEndpoint::parse(text);
}

std::optional<QString> previewSection()
{
    if (!qEnvironmentVariableIsSet("ZEDAZUR_PREVIEW_SECTION"))
        return std::nullopt;
    return qEnvironmentVariable("ZEDAZUR_PREVIEW_SECTION");
}

DisplayChoice displayChoice()
{
    if (isSetAndNotEmpty("QT_QPA_PLATFORM"))
        return {};
    if (isSetAndNotEmpty("DISPLAY"))
        return {.platform = QByteArrayLiteral("xcb")};
    if (isSetAndNotEmpty("WAYLAND_DISPLAY"))
        return {.failure = QStringLiteral("zedazur-app: no X display found; on a Wayland session it needs XWayland "
                                          "(DISPLAY is not set), or run it under Xvfb, e.g. xvfb-run -a zedazur-app")};
    return {.failure = QStringLiteral("zedazur-app: no display found; run it under Xvfb, e.g. xvfb-run -a zedazur-app")};
}

std::optional<QByteArray> platformTheme(const QString &pluginFolder)
{
    if (isSetAndNotEmpty("QT_QPA_PLATFORMTHEME") || !isSetAndNotEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return std::nullopt;
    if (!QFileInfo::exists(pluginFolder + QStringLiteral("/platformthemes/libqxdgdesktopportal.so")))
        return std::nullopt;
    QStringList folders = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
    if (folders.isEmpty())
        folders = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    folders.append(qEnvironmentVariable("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share")));
    for (const QString &folder : std::as_const(folders)) {
        if (QFileInfo::exists(folder + QStringLiteral("/dbus-1/services/org.freedesktop.portal.Desktop.service")))
            return QByteArrayLiteral("xdgdesktopportal");
    }
    return std::nullopt;
}

} // namespace LaunchEnvironment
