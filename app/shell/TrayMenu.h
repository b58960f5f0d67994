#pragma once

#include <QMenu>

#include <functional>

// The tray item's right-click menu: "플래너 열기", "주간 일정", "설정",
// "로그인할 때 시작" (a check that reads and writes the login-start entry
// each time the menu opens, so a change made elsewhere shows) and "종료".
// An action whose callback is empty is left out.
class TrayMenu : public QMenu
{
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> openPlanner;
        std::function<void()> openWeek;
        std::function<void()> openSettings;
        std::function<void()> quit;
    };

    explicit TrayMenu(Actions actions, QWidget *parent = nullptr);

    QAction *startAtLoginAction() const { return m_startAtLogin; }

private:
    void addCallbackAction(const QString &text, const std::function<void()> &callback);
    void setStartAtLogin(bool enabled);

    QAction *m_startAtLogin = nullptr;
};
