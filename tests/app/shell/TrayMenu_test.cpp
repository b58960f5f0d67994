#include "shell/TrayMenu.h"

#include "AppTestSupport.h"
#include "TodoTestSupport.h"
#include "WidgetTestSupport.h"
#include "model/AutostartEntry.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class TrayMenuTest : public ::testing::Test
{
protected:
    TrayMenuTest()
    {
        offscreenWidgetApplication();
        redirectUserFolders(environment, folder);
    }

    static QStringList texts(const QMenu &menu)
    {
        QStringList result;
        for (const QAction *action : menu.actions()) {
            if (!action->isSeparator())
                result.append(action->text());
        }
        return result;
    }

    static QAction *action(const QMenu &menu, const QString &text)
    {
        for (QAction *action : menu.actions()) {
            if (action->text() == text)
                return action;
        }
        return nullptr;
    }

    TestFolder folder;
    ScopedEnvironment environment;
};

} // namespace

TEST_F(TrayMenuTest, ItemsInOrderEachCallingItsAction)
{
    // Given every action, the menu lists them in order with the login check before "종료", and each item calls its own action.
    QStringList called;
    TrayMenu menu({
        .openPlanner = [&] { called.append(QStringLiteral("planner")); },
        .openWeek = [&] { called.append(QStringLiteral("week")); },
        .openSettings = [&] { called.append(QStringLiteral("settings")); },
        .quit = [&] { called.append(QStringLiteral("quit")); },
    });
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("플래너 열기"), QStringLiteral("주간 일정"), QStringLiteral("설정"),
                                        QStringLiteral("로그인할 때 시작"), QStringLiteral("종료")}));

    for (const char *text : {"종료", "설정", "플래너 열기", "주간 일정"})
        action(menu, QString::fromUtf8(text))->trigger();
    EXPECT_EQ(called, (QStringList{QStringLiteral("quit"), QStringLiteral("settings"), QStringLiteral("planner"),
                                   QStringLiteral("week")}));
}

TEST_F(TrayMenuTest, ItemsWithoutAnActionAreLeftOut)
{
    TrayMenu menu({.openPlanner = [] {}, .quit = [] {}});
    EXPECT_EQ(texts(menu), (QStringList{QStringLiteral("플래너 열기"), QStringLiteral("로그인할 때 시작"), QStringLiteral("종료")}));
}

TEST_F(TrayMenuTest, LoginCheckFollowsAndWritesTheAutostartEntry)
{
    // Given an entry written elsewhere, opening the menu shows it checked; unchecking removes the entry and checking writes it again.
    TrayMenu menu({});
    QAction *startAtLogin = menu.startAtLoginAction();
    AutostartEntry::setEnabled(true, QStringLiteral("/usr/bin/zedazur-app"));

    Q_EMIT menu.aboutToShow();
    EXPECT_TRUE(startAtLogin->isChecked());

    startAtLogin->trigger();
    EXPECT_FALSE(startAtLogin->isChecked());
    EXPECT_FALSE(QFile::exists(AutostartEntry::path()));

    startAtLogin->trigger();
    EXPECT_TRUE(startAtLogin->isChecked());
    EXPECT_TRUE(AutostartEntry::isEnabled());
}
