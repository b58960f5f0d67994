#include "shell/TrayMenu.h"

#include "model/AutostartEntry.h"

#include <QMessageBox>

TrayMenu::TrayMenu(Actions actions, QWidget *parent) : QMenu(parent)
{
    addCallbackAction(QStringLiteral("플래너 열기"), actions.openPlanner);
    addCallbackAction(QStringLiteral("주간 일정"), actions.openWeek);
    addCallbackAction(QStringLiteral("설정"), actions.openSettings);
    addSeparator();
    m_startAtLogin = addAction(QStringLiteral("로그인할 때 시작"));
    m_startAtLogin->setCheckable(true);
    connect(m_startAtLogin, &QAction::triggered, this, &TrayMenu::setStartAtLogin);
    connect(this, &QMenu::aboutToShow, this, [this] { m_startAtLogin->setChecked(AutostartEntry::isEnabled()); });
    addSeparator();
    addCallbackAction(QStringLiteral("종료"), actions.quit);
}

void TrayMenu::addCallbackAction(const QString &text, const std::function<void()> &callback)
{
    if (!callback)
        return;
    connect(addAction(text), &QAction::triggered, this, [callback] { callback(); });
}

void TrayMenu::setStartAtLogin(bool enabled)
{
    try {
        AutostartEntry::setEnabled(enabled);
    } catch (const std::exception &error) {
        m_startAtLogin->setChecked(AutostartEntry::isEnabled());
        QMessageBox warning(QMessageBox::Warning, QStringLiteral("로그인할 때 시작"),
                            QStringLiteral("로그인할 때 시작을 바꾸지 못했어요.\n%1").arg(QString::fromUtf8(error.what())));
        // In the look its owner gave this menu.
        warning.setStyleSheet(styleSheet());
        warning.setFont(font());
        warning.exec();
    }
}
