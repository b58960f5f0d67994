#pragma once

#include "shell/TrayMenu.h"

#include <QObject>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

class QSystemTrayIcon;

// The tray item: the calendar icon, its tooltip and its menu (TrayMenu).
// Every left click, also the second one of a quick pair (which Qt reports as
// a double click), asks for the week. Made also when no tray answers yet: Qt
// docks the icon once a tray appears, as when the program starts at login
// before the panel. Main thread only.
class TrayIcon : public QObject
{
    Q_OBJECT

public:
    // `onClick`: the icon's left click; `menu`: the right-click menu's actions.
    TrayIcon(std::function<void()> onClick, TrayMenu::Actions menu, QObject *parent = nullptr);
    ~TrayIcon() override;

    // "주간 일정", and " · 휴대폰 연결 켜짐" after it while the sync server
    // runs, so a listening server is never unseen. QSystemTrayIcon has no
    // accessible name of its own; panels read the tooltip for it.
    static QString toolTip(bool syncListening);
    void setSyncListening(bool listening);

    QSystemTrayIcon &icon() const { return *m_icon; }
    TrayMenu &menu() const { return *m_menu; }
    // Where the icon is on screen; none while the tray does not tell.
    std::optional<QRect> frame() const;

private:
    // Outlives the icon that shows it.
    std::unique_ptr<TrayMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
