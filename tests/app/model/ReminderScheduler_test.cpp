// The reminders of the desktop program with a moving clock, a wake timer the
// test fires, and a notification service that records what it is asked to
// show: no test waits for a real minute.
#include "model/ReminderScheduler.h"

#include "AppTestSupport.h"
#include "DiagnosticLines.h"
#include "LocalDay.h"
#include "ReminderTestDoubles.h"
#include "TodoReminders.h"
#include "model/ReminderSettings.h"
#include "model/TodoStore.h"

#include <QSettings>

#include <gtest/gtest.h>

namespace {

// Every instant in these tests is built in this zone, and start() hands the same zone to the
// scheduler, so texts such as "오후 3시" come out the same whatever zone the machine runs in.
const QTimeZone seoul("Asia/Seoul");

// Parses a zone-less ISO time and pins its date and time to Seoul before turning it into an
// Instant, so "2026-01-05T14:50:00" means 14:50 in Seoul.
Instant at(const char *localTime)
{
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODate);
    return InstantClock::fromDateTime(QDateTime(local.date(), local.time(), seoul));
}

class ReminderSchedulerTest : public ::testing::Test
{
protected:
    // The clock is set to 09:00 before the store is built, and the store reads it through clock(),
    // so each later change to `now` moves the store's time too.
    void SetUp() override
    {
        coreApplication();
        now = at("2026-01-05T09:00:00");
        store = std::make_unique<TodoStore>(FileTodoRepository(folder.todoFile()), TodoStoreOptions{}, clock(),
                                            [](const QString &) {});
    }

    // The lambda reads `now` on each call instead of copying it, so a test moves time just by
    // assigning `now`; it captures `this`, so the fixture must outlive every store and scheduler
    // given it.
    Clock clock()
    {
        return [this] { return now; };
    }

    // A todo starting at `minute` on 2026-01-05 that reminds `minutesBefore`.
    QUuid addReminding(const QString &title, qint64 minute, QList<int> minutesBefore)
    {
        // `minute` counts from midnight: 15 * 60 = 900 is 15:00. The reminders are applied to the
        // item before it is inserted, and the returned id is the one tests later look up in the
        // store.
        TodoItem item = makeTodo(title);
        item.scheduledDate = QStringLiteral("2026-01-05");
        item.startMinute = minute;
        TodoReminders reminders;
        reminders.minutesBefore = std::move(minutesBefore);
        store->insert(reminders.appliedTo(item));
        return item.id;
    }

    // Each call builds a fresh scheduler on the same store, timer, recorder and ledger path, which
    // is how the tests simulate quitting and starting again.
    std::unique_ptr<ReminderScheduler> start()
    {
        return std::make_unique<ReminderScheduler>(
            *store, settings, notifications, timer, folder.path(QStringLiteral("state/reminders.json")),
            ReminderScheduler::Callbacks{
                .openTodo = [this](const QUuid &id) { opened.append(id); },
                .showInBubble = [this](const TodoBubbleMessage &message, const QUuid &id) { bubble.append({message, id}); },
            },
            clock(), [] { return seoul; }, diagnostics.sink());
    }

    QStringList shownSummaries() const
    {
        QStringList result;
        for (const auto &shown : notifications.shown)
            result.append(shown.notification.summary);
        return result;
    }

    // Members initialise in declaration order, so the folder comes before settingsFile, whose path
    // it gives, and settingsFile comes before the settings that wrap it.
    TestFolder folder;
    Instant now = 0;
    std::unique_ptr<TodoStore> store;
    QSettings settingsFile{folder.path(QStringLiteral("settings.conf")), QSettings::IniFormat};
    ReminderSettings settings{settingsFile};
    RecordingNotifications notifications;
    ManualWakeTimer timer;
    DiagnosticLines diagnostics;
    QList<QUuid> opened;
    QList<std::pair<TodoBubbleMessage, QUuid>> bubble;
};

TEST_F(ReminderSchedulerTest, WaitsForTheNextReminderAndDeliversItWithItsActions)
{
    // Given a meeting at 15:00 that reminds 10 minutes before, the timer waits for 14:50; at 14:50 the notification
    // tells the title and "오후 3시 · 10분 후" with "완료" and "10분 뒤 다시 알림"; "완료" completes the todo.
    const QUuid meeting = addReminding(QStringLiteral("회의"), 15 * 60, {10});
    const auto scheduler = start();
    EXPECT_TRUE(notifications.shown.isEmpty());
    // 15:00 minus the 10 minutes of its reminder.
    EXPECT_EQ(timer.armedAt, at("2026-01-05T14:50:00"));

    now = at("2026-01-05T14:50:00");
    timer.fire();
    ASSERT_EQ(notifications.shown.size(), 1);
    const NotificationService::Notification &shown = notifications.shown.first().notification;
    EXPECT_EQ(shown.summary, QStringLiteral("회의"));
    EXPECT_EQ(shown.body, QStringLiteral("오후 3시 · 10분 후"));
    EXPECT_EQ(shown.actions,
              (QList<std::pair<QString, QString>>{{QStringLiteral("default"), QStringLiteral("열기")},
                                                  {QStringLiteral("done"), QStringLiteral("완료")},
                                                  {QStringLiteral("snooze"), QStringLiteral("10분 뒤 다시 알림")}}));
    // With the only reminder delivered, nothing is left to wait for.
    EXPECT_EQ(timer.armedAt, std::nullopt);

    notifications.invoke(notifications.shown.first().id, QStringLiteral("done"));
    EXPECT_TRUE(store->state().item(meeting)->isCompleted);
    EXPECT_TRUE(itemWithID(store->repository().load(), meeting)->isCompleted) << "saved to the file";
    EXPECT_EQ(notifications.shown.size(), 1);
}

TEST_F(ReminderSchedulerTest, SnoozeAndOpen)
{
    // 09:00 with a 0-minute reminder equals `now` at start, so it is delivered as the scheduler
    // starts.
    const QUuid meeting = addReminding(QStringLiteral("회의"), 9 * 60, {0});
    const auto scheduler = start();
    ASSERT_EQ(notifications.shown.size(), 1);
    notifications.invoke(notifications.shown.last().id, QStringLiteral("snooze"));
    // Instants count seconds, so 600 is the ten minutes of "10분 뒤 다시 알림".
    EXPECT_EQ(timer.armedAt, now + 600);
    now += 600;
    timer.fire();
    ASSERT_EQ(notifications.shown.size(), 2);
    // Now 09:10, so the 09:00 start lies ten minutes back: "10분 전".
    EXPECT_EQ(notifications.shown.last().notification.body, QStringLiteral("오전 9시 · 10분 전"));
    notifications.invoke(notifications.shown.last().id, QStringLiteral("default"));
    EXPECT_EQ(opened, QList<QUuid>{meeting});
    // An action on a notification it did not show (another program's) does nothing.
    notifications.invoke(999, QStringLiteral("done"));
    EXPECT_FALSE(store->state().item(meeting)->isCompleted);
}

TEST_F(ReminderSchedulerTest, NothingTwiceAfterARestartAndMissedOnesOnceTogether)
{
    addReminding(QStringLiteral("점심"), 12 * 60, {0});
    addReminding(QStringLiteral("회의"), 15 * 60, {10});
    addReminding(QStringLiteral("운동"), 18 * 60, {0});
    auto scheduler = start();
    now = at("2026-01-05T12:00:00");
    timer.fire();
    ASSERT_EQ(shownSummaries(), QStringList{QStringLiteral("점심")});

    // Quit at 12:30 and start again at 12:31: nothing again.
    scheduler.reset();
    now = at("2026-01-05T12:31:00");
    // Lunch was already delivered before the restart, so only the 14:50 reminder of the meeting is
    // waited for.
    scheduler = start();
    EXPECT_EQ(shownSummaries(), QStringList{QStringLiteral("점심")});
    EXPECT_EQ(timer.armedAt, at("2026-01-05T14:50:00"));

    // Quit again; back at 20:00: the two missed come as one notification, once.
    scheduler.reset();
    now = at("2026-01-05T20:00:00");
    scheduler = start();
    ASSERT_EQ(notifications.shown.size(), 2);
    // At 20:00 the 14:50 and 18:00 reminders have both passed; they come as one notification, each
    // line giving the start time and its distance from 20:00 (15:00 is 5 hours, 18:00 is 2 hours
    // back).
    EXPECT_EQ(notifications.shown.last().notification.summary, QStringLiteral("놓친 알림 2개"));
    EXPECT_EQ(notifications.shown.last().notification.body,
              QStringLiteral("회의 (오후 3시 · 5시간 전)\n운동 (오후 6시 · 2시간 전)"));
    scheduler.reset();
    // A further restart at the same time shows nothing new, so the missed ones were recorded as
    // delivered.
    scheduler = start();
    EXPECT_EQ(notifications.shown.size(), 2);
}

TEST_F(ReminderSchedulerTest, AClockJumpReplansAndCompletedTodosCloseTheirNotifications)
{
    const QUuid lunch = addReminding(QStringLiteral("점심"), 12 * 60, {0});
    const auto scheduler = start();
    EXPECT_EQ(timer.armedAt, at("2026-01-05T12:00:00"));
    // The clock is set forward past noon: the reminder comes at once, as missed.
    now = at("2026-01-05T13:00:00");
    // clockSet() tells the scheduler the wall clock jumped; the 12:00 reminder is now an hour late
    // and is shown at once with the "놓친 알림" prefix.
    timer.clockSet();
    ASSERT_EQ(notifications.shown.size(), 1);
    EXPECT_EQ(notifications.shown.first().notification.body, QStringLiteral("놓친 알림 · 오후 12시 · 1시간 전"));
    // Set back before noon: it is not delivered again when noon comes.
    now = at("2026-01-05T11:00:00");
    timer.clockSet();
    // Lunch is already delivered, so after the jump back nothing is left to arm.
    EXPECT_EQ(timer.armedAt, std::nullopt);
    now = at("2026-01-05T12:00:00");
    timer.fire();
    EXPECT_EQ(notifications.shown.size(), 1);

    store->setCompleted(lunch, true);
    EXPECT_EQ(notifications.closed, QList<uint>{notifications.shown.first().id});
}

TEST_F(ReminderSchedulerTest, WithoutANotificationServiceTheBubbleTellsIt)
{
    notifications.available = false;
    // 09:10 with a 10-minute reminder is due at 09:00, which is `now`, so it goes to the bubble at
    // start.
    const QUuid meeting = addReminding(QStringLiteral("회의"), 9 * 60 + 10, {10});
    const auto scheduler = start();
    ASSERT_EQ(bubble.size(), 1);
    EXPECT_EQ(bubble.first().first.text(), QStringLiteral("알림 · 회의 · 오전 9시 10분 · 10분 후"));
    EXPECT_EQ(bubble.first().second, meeting);
}

TEST_F(ReminderSchedulerTest, TurnedOffNothingComesAndBackOnWhatCameMeanwhileStaysQuiet)
{
    addReminding(QStringLiteral("점심"), 12 * 60, {0});
    addReminding(QStringLiteral("운동"), 18 * 60, {0});
    const auto scheduler = start();
    settings.setEnabled(false);
    // Turning reminders off also clears the armed timer.
    EXPECT_EQ(timer.armedAt, std::nullopt);
    now = at("2026-01-05T13:00:00");
    timer.clockSet();
    EXPECT_TRUE(notifications.shown.isEmpty());
    settings.setEnabled(true);
    EXPECT_TRUE(notifications.shown.isEmpty()) << "noon passed while reminders were off";
    // Lunch passed at 12:00 while off and stays quiet, so only the 18:00 reminder is armed.
    EXPECT_EQ(timer.armedAt, at("2026-01-05T18:00:00"));
}

TEST_F(ReminderSchedulerTest, AnUnwritableLedgerIsReportedAndRemindersGoOn)
{
    // A plain file named "state" keeps the ledger's folder from being created, so saving the
    // ledger fails.
    writeFile(folder.path(QStringLiteral("state")), "a file where the folder should be");
    addReminding(QStringLiteral("회의"), 9 * 60, {0});
    const auto scheduler = start();
    EXPECT_EQ(notifications.shown.size(), 1);
    ASSERT_FALSE(diagnostics.lines().isEmpty());
    // The failure goes to the diagnostics sink with this prefix, while the reminder itself is
    // still shown.
    EXPECT_TRUE(diagnostics.lines().first().startsWith(QStringLiteral("ZedazurApp: failed to save reminders: ")));
}

} // namespace
