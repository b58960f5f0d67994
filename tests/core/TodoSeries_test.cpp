#include "FileTodoRepository.h"
#include "LocalDay.h"
#include "TodoSeries.h"
#include "TodoTestSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QTimeZone seoul("Asia/Seoul");

// An instant given as the zone's clock shows it, "2026-01-05T09:00:00".
Instant at(const char *localTime, const QTimeZone &zone = seoul)
{
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODate);
    return InstantClock::fromDateTime(QDateTime(local.date(), local.time(), zone));
}

// An open repeating todo on `day` (none: no day).
TodoItem repeating(const char *rule, std::optional<QString> day, bool fromCompletion = false)
{
    TodoItem item = makeTodo(QStringLiteral("물 주기"), 100.0);
    item.scheduledDate = std::move(day);
    TodoRepeat repeat;
    repeat.rule = *RecurrenceRule::parse(QString::fromLatin1(rule));
    repeat.fromCompletion = fromCompletion;
    return repeat.appliedTo(item);
}

TodoItem completedAt(TodoItem item, Instant when)
{
    item.isCompleted = true;
    item.updatedAt = when;
    return item;
}

TEST(TodoSeriesTest, TheNextOccurrenceFromScheduleOrFromCompletion)
{
    struct Row {
        const char *name;
        TodoItem completed;
        const char *scheduled; // of the successor; null: there is none
        const char *deadline = nullptr;
        const char *rule = nullptr; // the successor's rule when it differs
    };
    TodoItem withDeadline = repeating("FREQ=WEEKLY", QStringLiteral("2026-01-05"));
    withDeadline.deadlineDate = QStringLiteral("2026-01-07");
    TodoItem deadlineOnly = repeating("FREQ=MONTHLY;BYMONTHDAY=-1", std::nullopt);
    deadlineOnly.deadlineDate = QStringLiteral("2026-01-31");
    TodoItem moved = repeating("FREQ=WEEKLY;BYDAY=MO", QStringLiteral("2026-01-08"));
    TodoRepeat movedRepeat = *TodoRepeat::of(moved);
    movedRepeat.movedFrom = TodoRepeat::Moved{QStringLiteral("2026-01-05"), 600};
    moved = movedRepeat.appliedTo(moved);
    moved.startMinute = 900;
    const Row rows[] = {
        {"from schedule, completed late", completedAt(repeating("FREQ=DAILY;INTERVAL=3", QStringLiteral("2026-01-01")), at("2026-01-09T10:00:00")),
         "2026-01-04"},
        {"from completion, completed late", completedAt(repeating("FREQ=DAILY;INTERVAL=3", QStringLiteral("2026-01-01"), true), at("2026-01-09T10:00:00")),
         "2026-01-12"},
        {"from completion, completed early, still after its own day",
         completedAt(repeating("FREQ=MONTHLY;BYMONTHDAY=15", QStringLiteral("2026-01-15"), true), at("2026-01-10T10:00:00")),
         "2026-02-15"},
        {"from completion, the day in the zone, not in UTC",
         completedAt(repeating("FREQ=DAILY", QStringLiteral("2026-01-01"), true), at("2026-01-05T00:30:00")), "2026-01-06"},
        {"from the last day of January to the last of February",
         completedAt(repeating("FREQ=MONTHLY;BYMONTHDAY=-1", QStringLiteral("2024-01-31")), 0), "2024-02-29"},
        {"the deadline keeps its distance", completedAt(withDeadline, 0), "2026-01-12", "2026-01-14"},
        {"a deadline alone is the series day", completedAt(deadlineOnly, 0), nullptr, "2026-02-28"},
        {"a todo without a day counts from its completion",
         completedAt(repeating("FREQ=WEEKLY", std::nullopt), at("2026-01-07T20:00:00")), "2026-01-14"},
        {"a moved occurrence goes on from the series day and start", completedAt(moved, 0), "2026-01-12"},
        {"COUNT is one less", completedAt(repeating("FREQ=DAILY;COUNT=3", QStringLiteral("2026-01-01")), 0), "2026-01-02",
         nullptr, "FREQ=DAILY;COUNT=2"},
        {"COUNT=1 ends the series", completedAt(repeating("FREQ=DAILY;COUNT=1", QStringLiteral("2026-01-01")), 0), nullptr},
        {"UNTIL ends the series", completedAt(repeating("FREQ=WEEKLY;UNTIL=20260110", QStringLiteral("2026-01-05")), 0), nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<TodoItem> next = TodoSeries::successor(row.completed, seoul);
        if (!row.scheduled && !row.deadline) {
            EXPECT_FALSE(next);
            continue;
        }
        ASSERT_TRUE(next);
        EXPECT_EQ(next->scheduledDate, row.scheduled ? std::optional(QString::fromLatin1(row.scheduled)) : std::nullopt);
        EXPECT_EQ(next->deadlineDate, row.deadline ? std::optional(QString::fromLatin1(row.deadline)) : std::nullopt);
        EXPECT_EQ(next->id, TodoSeries::nextID(row.completed.id));
        EXPECT_FALSE(next->isCompleted);
        EXPECT_EQ(next->createdAt, row.completed.updatedAt);
        EXPECT_EQ(next->updatedAt, row.completed.updatedAt);
        EXPECT_EQ(next->title, row.completed.title);
        const std::optional<TodoRepeat> repeat = TodoRepeat::of(*next);
        ASSERT_TRUE(repeat);
        EXPECT_FALSE(repeat->next);
        EXPECT_FALSE(repeat->movedFrom);
        EXPECT_EQ(repeat->fromCompletion, TodoRepeat::of(row.completed)->fromCompletion);
        if (row.rule) {
            EXPECT_EQ(repeat->rule.text().toStdString(), row.rule);
        }
    }
    EXPECT_EQ(TodoSeries::successor(completedAt(moved, 0), seoul)->startMinute, 600) << "the series' start";
}

TEST(TodoSeriesTest, ReconcileGivesACompletionItsNextOccurrenceOnce)
{
    // The phone completed it: it knows nothing of "next".
    const TodoItem chore = completedAt(repeating("FREQ=WEEKLY", QStringLiteral("2026-01-05")), 500.0);
    TodoState state({makeTodo(QStringLiteral("other")), chore});
    ASSERT_TRUE(TodoSeries::reconcile(state, 900.0, seoul));
    const QUuid nextID = TodoSeries::nextID(chore.id);
    const TodoItem *next = state.item(nextID);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->scheduledDate, QStringLiteral("2026-01-12"));
    const TodoItem *marked = state.item(chore.id);
    EXPECT_EQ(TodoRepeat::of(*marked)->next, nextID);
    EXPECT_EQ(marked->updatedAt, 900.0) << "so the marked version wins a sync";

    const TodoState once = state;
    EXPECT_FALSE(TodoSeries::reconcile(state, 1000.0, seoul));
    EXPECT_EQ(state, once);

    // Deleting the next one does not bring it back.
    state.remove(nextID);
    EXPECT_FALSE(TodoSeries::reconcile(state, 1100.0, seoul));
    EXPECT_FALSE(state.item(nextID));
}

TEST(TodoSeriesTest, UndoingACompletionRemovesTheNextOneUnlessItChanged)
{
    TodoState state({completedAt(repeating("FREQ=DAILY", QStringLiteral("2026-01-05")), 500.0)});
    const QUuid id = state.items.first().id;
    TodoSeries::reconcile(state, 500.0, seoul);
    const QUuid nextID = TodoSeries::nextID(id);
    ASSERT_TRUE(state.item(nextID));

    TodoState undone = state;
    undone.setCompleted(id, false, 600.0);
    EXPECT_TRUE(TodoSeries::reconcile(undone, 600.0, seoul));
    EXPECT_FALSE(undone.item(nextID));
    EXPECT_FALSE(TodoRepeat::of(*undone.item(id))->next);
    EXPECT_EQ(undone.items.size(), 1);

    TodoState edited = state;
    edited.update(nextID, QStringLiteral("물 주기 (베란다)"), 550.0);
    edited.setCompleted(id, false, 600.0);
    TodoSeries::reconcile(edited, 600.0, seoul);
    ASSERT_TRUE(edited.item(nextID)) << "an edited next occurrence stays";
    EXPECT_FALSE(TodoRepeat::of(*edited.item(id))->next);

    // Completing it again finds the next one there and makes no second.
    edited.setCompleted(id, true, 700.0);
    TodoSeries::reconcile(edited, 700.0, seoul);
    EXPECT_EQ(edited.items.size(), 2);
    EXPECT_EQ(edited.item(nextID)->title, QStringLiteral("물 주기 (베란다)"));
}

TEST(TodoSeriesTest, TwoWritersCompletingTheSameOccurrenceMakeOneNextTodo)
{
    // Both read the file, complete the chore on different days (counted
    // from completion, so their next days differ) and save over the same
    // baseline: the merge keeps one next occurrence, the later one.
    TestFolder folder;
    const FileTodoRepository repository(folder.todoFile());
    repository.save({repeating("FREQ=DAILY;INTERVAL=2", QStringLiteral("2026-01-05"), true)});
    const QList<TodoItem> baseline = repository.load();
    const QUuid id = baseline.first().id;
    const auto complete = [&](Instant when) {
        TodoState state(baseline);
        state.setCompleted(id, true, when);
        TodoSeries::reconcile(state, when, seoul);
        return repository.saveMergingChanges(baseline, state.items);
    };
    complete(at("2026-01-05T09:00:00"));
    const QList<TodoItem> merged = complete(at("2026-01-06T09:00:00"));
    ASSERT_EQ(merged.size(), 2);
    const TodoItem *next = itemWithID(merged, TodoSeries::nextID(id));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->scheduledDate, QStringLiteral("2026-01-08"));
    EXPECT_EQ(TodoRepeat::of(*itemWithID(merged, id))->next, next->id);
}

TEST(TodoSeriesTest, ComingDaysOfAnOpenSeries)
{
    TodoItem chore = repeating("FREQ=WEEKLY;BYDAY=MO,TH;COUNT=4", QStringLiteral("2026-01-05"));
    const auto days = [&](const TodoItem &item, const char *from, const char *to) {
        QStringList texts;
        for (const QDate &day : TodoSeries::comingDays(item, QDate::fromString(QString::fromLatin1(from), Qt::ISODate),
                                                       QDate::fromString(QString::fromLatin1(to), Qt::ISODate), seoul))
            texts.append(day.toString(Qt::ISODate));
        return texts.join(u' ').toStdString();
    };
    EXPECT_EQ(days(chore, "2026-01-01", "2026-01-31"), "2026-01-08 2026-01-12 2026-01-15");
    EXPECT_EQ(days(chore, "2026-01-09", "2026-01-12"), "2026-01-12");
    EXPECT_EQ(days(completedAt(chore, 0), "2026-01-01", "2026-01-31"), "");

    // Moved alone to Wednesday: the series' Thursday still comes.
    TodoRepeat repeat = *TodoRepeat::of(chore);
    repeat.movedFrom = TodoRepeat::Moved{QStringLiteral("2026-01-05"), std::nullopt};
    chore = repeat.appliedTo(chore);
    chore.scheduledDate = QStringLiteral("2026-01-07");
    EXPECT_EQ(days(chore, "2026-01-01", "2026-01-31"), "2026-01-08 2026-01-12 2026-01-15");
}

TEST(TodoSeriesTest, MovingAnOccurrenceAloneOrWithTheFollowingOnes)
{
    // Given a Monday chore of a weekly rule naming Monday, at 09:00: moving it to Wednesday 14:00 asks; "this only"
    // keeps the series' Monday 09:00 (and moving it back clears that); "following" makes the rule name Wednesday.
    TodoItem chore = repeating("FREQ=WEEKLY;BYDAY=MO", QStringLiteral("2026-01-05"));
    chore.startMinute = 540;
    TodoItem edited = chore;
    edited.scheduledDate = QStringLiteral("2026-01-07");
    edited.startMinute = 840;
    ASSERT_TRUE(TodoSeries::movesOccurrence(chore, edited));
    TodoItem retitled = chore;
    retitled.title = QStringLiteral("재활용");
    EXPECT_FALSE(TodoSeries::movesOccurrence(chore, retitled));

    const TodoItem alone = TodoSeries::moved(chore, edited, TodoSeries::MoveScope::thisOccurrence);
    EXPECT_EQ(TodoRepeat::of(alone)->movedFrom, (TodoRepeat::Moved{QStringLiteral("2026-01-05"), 540}));
    EXPECT_EQ(TodoSeries::successor(completedAt(alone, 0), seoul)->scheduledDate, QStringLiteral("2026-01-12"));
    TodoItem back = alone;
    back.scheduledDate = QStringLiteral("2026-01-05");
    back.startMinute = 540;
    EXPECT_FALSE(TodoRepeat::of(TodoSeries::moved(alone, back, TodoSeries::MoveScope::thisOccurrence))->movedFrom);

    const TodoItem following = TodoSeries::moved(chore, edited, TodoSeries::MoveScope::followingOccurrences);
    EXPECT_EQ(TodoRepeat::of(following)->rule.text(), QStringLiteral("FREQ=WEEKLY;BYDAY=WE"));
    EXPECT_FALSE(TodoRepeat::of(following)->movedFrom);
    EXPECT_EQ(TodoSeries::successor(completedAt(following, 0), seoul)->scheduledDate, QStringLiteral("2026-01-14"));
}

TEST(TodoSeriesTest, ARepeatFieldWeCannotReadIsKeptAndDoesNotRepeat)
{
    TodoItem item = makeTodo(QStringLiteral("x"), 100.0, true);
    item.extraFields.insert(TodoRepeat::extraFieldKey,
                            TodoJSONValue::Object{{QStringLiteral("rule"), QStringLiteral("FREQ=HOURLY")}});
    TodoState state({item});
    EXPECT_FALSE(TodoSeries::reconcile(state, 900.0, seoul));
    EXPECT_EQ(state.items, QList<TodoItem>{item});

    // Keys of a later version survive a round through ours.
    TodoItem future = repeating("FREQ=DAILY", QStringLiteral("2026-01-01"));
    TodoJSONValue::Object field = *future.extraFields[TodoRepeat::extraFieldKey].object();
    field.insert(QStringLiteral("skip"), true);
    future.extraFields.insert(TodoRepeat::extraFieldKey, field);
    const TodoItem rewritten = TodoRepeat::of(future)->appliedTo(future);
    EXPECT_EQ(rewritten, future);
}

} // namespace
