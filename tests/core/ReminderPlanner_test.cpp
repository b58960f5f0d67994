#include "LocalDay.h"
#include "ReminderPlanner.h"
#include "TodoTestSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QTimeZone seoul("Asia/Seoul");
const QTimeZone newYork("America/New_York");
const QTimeZone berlin("Europe/Berlin");
// Instants are seconds, so subtracting ten of these gives the instant ten minutes earlier.
constexpr double minute = 60;

// The ISO text carries no offset; its date and time are reread as wall-clock time in the zone,
// Seoul by default.
Instant at(const char *localTime, const QTimeZone &zone = seoul)
{
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODate);
    return InstantClock::fromDateTime(QDateTime(local.date(), local.time(), zone));
}

TodoItem reminding(const QString &title, const char *day, std::optional<qint64> startMinute, QList<int> minutesBefore,
                   bool onDeadlineMorning = false)
{
    TodoItem item = makeTodo(title);
    item.scheduledDate = QString::fromLatin1(day);
    item.startMinute = startMinute;
    TodoReminders reminders;
    reminders.minutesBefore = std::move(minutesBefore);
    reminders.onDeadlineMorning = onDeadlineMorning;
    return reminders.appliedTo(item);
}

QStringList dueTitles(const ReminderPlanner::Round &round)
{
    QStringList result;
    for (const ReminderPlanner::Due &due : round.due)
        result.append(due.todo.title + (due.isMissed ? QStringLiteral(" (missed)") : QString()));
    return result;
}

TEST(ReminderPlannerTest, MomentsOfAStartAndADeadlineInTheZone)
{
    // Start at 02:30 with reminders 0, 10 and 1440 minutes before.
    TodoItem meeting = reminding(QStringLiteral("회의"), "2026-03-08", 150, {0, 10, 60 * 24});
    meeting.deadlineDate = QStringLiteral("2026-03-10");
    // The lambda is called at once, re-reading the reminders from the item and switching on the
    // deadline-morning reminder.
    meeting = [&] {
        TodoReminders reminders = TodoReminders::of(meeting);
        reminders.onDeadlineMorning = true;
        return reminders.appliedTo(meeting);
    }();
    // 02:30 does not exist in New York on 2026-03-08: it is 03:30 EDT.
    const QList<TodoReminders::Moment> moments = TodoReminders::moments(meeting, 9, newYork);
    // Moments come in time order. 02:30 EDT on 2026-03-08 is 07:30Z, and 1440 minutes earlier is
    // 07:30Z on the 7th, which is 02:30 EST. That is why the first moment reads 02:30 the day
    // before.
    ASSERT_EQ(moments.size(), 4);
    EXPECT_EQ(moments[0].at, at("2026-03-07T02:30:00", newYork));
    EXPECT_EQ(moments[1].at, at("2026-03-08T03:30:00", newYork) - 10 * minute);
    EXPECT_EQ(moments[2].at, at("2026-03-08T03:30:00", newYork));
    // The 9 passed to moments puts the deadline-morning reminder at 09:00 on the deadline date; it
    // has no minutesBefore value.
    EXPECT_EQ(moments[3].at, at("2026-03-10T09:00:00", newYork));
    EXPECT_EQ(moments[3].minutesBefore, std::nullopt);

    // Berlin's 02:30 comes twice on 2026-10-25: the first one reminds.
    const TodoItem night = reminding(QStringLiteral("야간"), "2026-10-25", 150, {0});
    // The first 02:30 is still CEST at UTC+2, hence 00:30 UTC.
    EXPECT_EQ(TodoReminders::moments(night, 9, berlin).first().at,
              InstantClock::fromDateTime(QDateTime(QDate(2026, 10, 25), QTime(0, 30), QTimeZone::utc())));

    // Without a start time only the deadline reminds; the field stays.
    TodoItem noTime = reminding(QStringLiteral("시간 없음"), "2026-03-08", std::nullopt, {10});
    // With no start minute there is nothing to count minutes back from, and no deadline is set, so
    // no moment exists.
    EXPECT_TRUE(TodoReminders::moments(noTime, 9, seoul).isEmpty());
    EXPECT_EQ(TodoReminders::of(noTime).minutesBefore, QList<int>{10});
}

TEST(ReminderPlannerTest, TheNextIsPlannedAndEachIsDeliveredOnceAcrossRestarts)
{
    const QList<TodoItem> items{
        reminding(QStringLiteral("회의"), "2026-01-05", 15 * 60, {10}),
        reminding(QStringLiteral("점심"), "2026-01-05", 12 * 60, {0}),
        reminding(QStringLiteral("끝난 일"), "2026-01-05", 11 * 60, {0}),
    };
    QList<TodoItem> list = items;
    list[2].isCompleted = true;
    const ReminderPlanner::Settings settings;
    const ReminderLedger start = ReminderLedger::startingAt(at("2026-01-05T09:00:00"));

    ReminderPlanner::Round round = ReminderPlanner::round(list, start, at("2026-01-05T09:00:00"), settings, seoul);
    EXPECT_TRUE(round.due.isEmpty());
    EXPECT_EQ(round.nextAt, at("2026-01-05T12:00:00")) << "the completed todo's 11:00 is not planned";
    // Nothing was delivered, so the ledger need not be saved.
    EXPECT_FALSE(round.ledgerChanged);

    // The timer fires on time.
    round = ReminderPlanner::round(list, round.ledger, at("2026-01-05T12:00:00"), settings, seoul);
    // Delivered on time, so not marked missed; the meeting's 14:50 is next.
    EXPECT_EQ(dueTitles(round), QStringList{QStringLiteral("점심")});
    EXPECT_EQ(round.nextAt, at("2026-01-05T14:50:00"));
    EXPECT_TRUE(round.ledgerChanged);

    // The program restarts at 12:00:30 with the saved ledger: nothing again.
    const ReminderLedger saved = *ReminderLedger::decoded(round.ledger.encoded());
    // The encoded ledger decodes to an equal one, so saving loses nothing a later round needs.
    EXPECT_EQ(saved, round.ledger);
    // The restored ledger already holds lunch, so a restart 30 seconds later repeats nothing.
    round = ReminderPlanner::round(list, saved, at("2026-01-05T12:00:30"), settings, seoul);
    EXPECT_TRUE(round.due.isEmpty());

    // It was not running from 13:00 to 16:00: the 14:50 one is missed, once.
    round = ReminderPlanner::round(list, round.ledger, at("2026-01-05T16:00:00"), settings, seoul);
    // 14:50 passed while no round ran, so it is delivered late and marked missed; afterwards
    // nothing remains to plan.
    EXPECT_EQ(dueTitles(round), QStringList{QStringLiteral("회의 (missed)")});
    EXPECT_EQ(round.nextAt, std::nullopt);
    // The ledger from the previous round already holds it, so one second later it is not repeated.
    round = ReminderPlanner::round(list, round.ledger, at("2026-01-05T16:00:01"), settings, seoul);
    EXPECT_TRUE(round.due.isEmpty());
}

TEST(ReminderPlannerTest, AClockSetBackDeliversNothingTwiceAndAClockSetForwardCatchesUp)
{
    const QList<TodoItem> list{reminding(QStringLiteral("약"), "2026-01-05", 9 * 60, {0}),
                               reminding(QStringLiteral("운동"), "2026-01-05", 18 * 60, {0})};
    const ReminderPlanner::Settings settings;
    // The ledger starts at 08:00, so the 09:00 reminder falls inside it and is delivered on time.
    ReminderPlanner::Round round =
        ReminderPlanner::round(list, ReminderLedger::startingAt(at("2026-01-05T08:00:00")), at("2026-01-05T09:00:00"), settings, seoul);
    ASSERT_EQ(dueTitles(round), QStringList{QStringLiteral("약")});

    // Set back an hour: 09:00 is ahead again, but it was delivered.
    round = ReminderPlanner::round(list, round.ledger, at("2026-01-05T08:00:00"), settings, seoul);
    // The earlier instant puts 09:00 ahead again, but the ledger already holds it, so the next
    // planned instant skips to 18:00.
    EXPECT_TRUE(round.due.isEmpty());
    EXPECT_EQ(round.nextAt, at("2026-01-05T18:00:00"));
    // Reaching 09:00 a second time delivers nothing.
    round = ReminderPlanner::round(list, round.ledger, at("2026-01-05T09:00:00"), settings, seoul);
    EXPECT_TRUE(round.due.isEmpty());

    // Set forward past 18:00: delivered at once, as missed.
    round = ReminderPlanner::round(list, round.ledger, at("2026-01-05T20:00:00"), settings, seoul);
    // The jump passes 18:00 without a round at that time, so it comes at once, marked missed.
    EXPECT_EQ(dueTitles(round), QStringList{QStringLiteral("운동 (missed)")});
}

TEST(ReminderPlannerTest, WhatWasDueBeforeTheLedgerBeganIsNotDelivered)
{
    const QList<TodoItem> list{reminding(QStringLiteral("지난 일"), "2026-01-01", 9 * 60, {0}),
                               reminding(QStringLiteral("오늘 일"), "2026-01-05", 9 * 60, {0})};
    // The ledger starts at 08:00 on the 5th. The reminder of the 1st lies before that start and is
    // dropped; the 09:00 one lies after it but before 10:00, so it is missed.
    const ReminderPlanner::Round round = ReminderPlanner::round(
        list, ReminderLedger::startingAt(at("2026-01-05T08:00:00")), at("2026-01-05T10:00:00"), {}, seoul);
    EXPECT_EQ(dueTitles(round), QStringList{QStringLiteral("오늘 일 (missed)")});
}

TEST(ReminderPlannerTest, CompletedArchivedAndSnoozedTodos)
{
    QList<TodoItem> list{reminding(QStringLiteral("a"), "2026-01-05", 9 * 60, {0}),
                         reminding(QStringLiteral("b"), "2026-01-05", 9 * 60, {0})};
    list[1].archivedAt = 5.0;
    ReminderLedger ledger = ReminderLedger::startingAt(at("2026-01-05T08:00:00"));
    ReminderPlanner::Round round = ReminderPlanner::round(list, ledger, at("2026-01-05T09:00:00"), {}, seoul);
    ASSERT_EQ(dueTitles(round), QStringList{QStringLiteral("a")});

    // "10분 뒤 다시 알림".
    ledger = ReminderPlanner::snoozed(round.ledger, list[0].id, at("2026-01-05T09:10:00"));
    // The snooze replaces the delivered reminder's timing, so at 09:01 the next wake-up is the
    // snooze's 09:10.
    round = ReminderPlanner::round(list, ledger, at("2026-01-05T09:01:00"), {}, seoul);
    EXPECT_EQ(round.nextAt, at("2026-01-05T09:10:00"));
    // A fired snooze is flagged as one and removed from the ledger, so it cannot fire again.
    round = ReminderPlanner::round(list, round.ledger, at("2026-01-05T09:10:00"), {}, seoul);
    ASSERT_EQ(round.due.size(), 1);
    EXPECT_TRUE(round.due.first().isSnooze);
    EXPECT_TRUE(round.ledger.snoozes.isEmpty());

    // A snooze of a todo completed in between goes without a word.
    ledger = ReminderPlanner::snoozed(round.ledger, list[0].id, at("2026-01-05T09:20:00"));
    list[0].isCompleted = true;
    round = ReminderPlanner::round(list, ledger, at("2026-01-05T09:30:00"), {}, seoul);
    EXPECT_TRUE(round.due.isEmpty());
    EXPECT_TRUE(round.ledger.snoozes.isEmpty());
    EXPECT_TRUE(round.ledgerChanged);
}

TEST(ReminderPlannerTest, TheLedgerFileSurvivesAndAnUnreadableOneIsNone)
{
    TestFolder folder;
    const QString path = folder.path(QStringLiteral("state/reminders.json"));
    // No file at the path yet yields no ledger rather than an empty one.
    EXPECT_EQ(ReminderLedger::load(path), std::nullopt);
    // Fractional seconds check that instants survive the file format exactly.
    ReminderLedger ledger = ReminderLedger::startingAt(12345.5);
    ledger.delivered.append({QUuid::createUuid(), 12000.25});
    ledger.snoozes.append({QUuid::createUuid(), 13000.0});
    ledger.save(path);
    EXPECT_EQ(ReminderLedger::load(path), ledger);
    // A field of the wrong type makes the whole file unreadable, so load returns no ledger instead
    // of a partial one.
    writeFile(path, "{\"handledThrough\": \"soon\"}");
    EXPECT_EQ(ReminderLedger::load(path), std::nullopt);
}

} // namespace
