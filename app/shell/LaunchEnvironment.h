#pragma once

#include "LocalSyncPeerEndpoint.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The process environment variables that change how the desktop program
// starts. Each is read at the moment it is asked for, never cached. A flag is
// on only for the exact one-character value "1".
namespace LaunchEnvironment {

// ZEDAZUR_DATA_PATH is read by TodoFileChoice::makeRepository.

// What opens by itself 0.7 s after launch.
enum class LaunchOpening { none, trayWeek, panel };
// ZEDAZUR_OPEN_MENU_BAR_WEEK wins over ZEDAZUR_OPEN_PANEL.
LaunchOpening launchOpening();

// ZEDAZUR_DISABLE_EVENT_MONITORS: neither monitor is installed.
bool disablesEventMonitors();
// ZEDAZUR_DISABLE_GLOBAL_MONITOR: only the in-app monitor is installed.
bool disablesGlobalMonitor();
// ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP: the sync manager waits for first use.
bool disablesMobileSyncBootstrap();
// ZEDAZUR_SYNC_LISTEN, "ADDRESS:PORT" ("[IPv6]:PORT"): where the sync
// server listens instead of every interface on port 4567 (tests keep it on
// 127.0.0.1 and a free port). Unset, blank or unreadable: none.
std::optional<LocalSyncPeerEndpoint> syncListenAddress();
// ZEDAZUR_PREVIEW_EDIT_FIRST: the editor opens on the first visible todo.
bool previewEditsFirst();
// ZEDAZUR_PREVIEW_SECTION, taken as data: any value when the variable is
// set (the empty one included), none when it is not.
std::optional<QString> previewSection();

// How the program reaches a display, decided before the application object
// exists (a Qt platform plugin that cannot connect aborts the process).
struct DisplayChoice {
    // QT_QPA_PLATFORM to set before creating the application; none leaves
    // the environment as it is.
    std::optional<QByteArray> platform;
    // Set when there is no display: the one line to print before exiting 1.
    std::optional<QString> failure;
};
// A QT_QPA_PLATFORM already set is respected. Otherwise an X display is
// used through "xcb", on a Wayland session too (XWayland: a Wayland client
// can neither place its windows nor keep them on top); no X display means
// no display at all.
DisplayChoice displayChoice();

// "xdgdesktopportal", for QT_QPA_PLATFORMTHEME, where the desktop's portal
// can show its own file chooser: a session bus, a portal its services
// name (XDG_DATA_DIRS, then XDG_DATA_HOME) and Qt's portal theme in
// `pluginFolder`. Every other part of the look stays the desktop's. None
// when QT_QPA_PLATFORMTHEME is already set or no portal can answer (Qt's
// own chooser, in Korean, shows then).
std::optional<QByteArray> platformTheme(const QString &pluginFolder);

} // namespace LaunchEnvironment
