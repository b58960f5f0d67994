// Consecutive days as every screen and the tool show todos by: the week
// from Monday, and which day a todo falls on.
#include "TodoDays.h"

#include "TodoTestSupport.h"

#include <gtest/gtest.h>

namespace {

const QTimeZone newYork("America/New_York");
const QTimeZone apia("Pacific/Apia");

TodoItem onDays(const QString &title, std::optional<QString> scheduled, std::optional<QString> due = std::nullopt)
{
    TodoItem item = makeTodo(title);
    item.id = QUuid::createUuid();
    item.scheduledDate = std::move(scheduled);
    item.deadlineDate = std::move(due);
    return item;
}

TEST(TodoDaysTest, AWeekIsMondayToSundayOfCalendarDays)
{
    // Given days in weeks that hold a DST change, a year end or a Sunday, the week is the seven calendar days from its Monday.
    const struct {
        const char *name;
        QDate day;
        QTimeZone zone;
        QDate monday;
    } rows[] = {
        {"a Wednesday", QDate(2026, 12, 16), newYork, QDate(2026, 12, 14)},
        {"a Monday", QDate(2026, 12, 14), newYork, QDate(2026, 12, 14)},
        {"a Sunday", QDate(2026, 12, 20), newYork, QDate(2026, 12, 14)},
        {"spring forward on its Sunday", QDate(2026, 3, 8), newYork, QDate(2026, 3, 2)},
        {"fall back on its Sunday", QDate(2026, 11, 1), newYork, QDate(2026, 10, 26)},
        {"year end", QDate(2027, 1, 1), newYork, QDate(2026, 12, 28)},
    };
    for (const auto &row : rows) {
        const QList<QDate> days = TodoDays::week(row.day, row.zone).days();
        ASSERT_EQ(days.size(), 7) << row.name;
        for (int offset = 0; offset < 7; ++offset)
            EXPECT_EQ(days[offset], row.monday.addDays(offset)) << row.name << ' ' << offset;
    }
    EXPECT_EQ(TodoDays::key(QDate(2026, 3, 8), newYork), QStringLiteral("2026-03-08"));
    EXPECT_EQ(TodoDays::key(QDate(2011, 12, 30), apia), QStringLiteral("2011-12-31")) << "a day the zone skipped";
}

TEST(TodoDaysTest, TodosFallOnTheirScheduledAndDueDaysOnceEach)
{
    // Given todos scheduled or due inside and outside a week, each day gets those scheduled on it and, when asked, those due on it, once, in list order.
    const TodoDays week = TodoDays::week(QDate(2026, 12, 16), newYork);
    const QList<TodoItem> todos{
        onDays(QStringLiteral("monday"), QStringLiteral("2026-12-14")),
        onDays(QStringLiteral("due sunday"), std::nullopt, QStringLiteral("2026-12-20")),
        onDays(QStringLiteral("both tuesday"), QStringLiteral("2026-12-15"), QStringLiteral("2026-12-15")),
        onDays(QStringLiteral("next week, due friday"), QStringLiteral("2026-12-21"), QStringLiteral("2026-12-18")),
        onDays(QStringLiteral("last week"), QStringLiteral("2026-12-13")),
        onDays(QStringLiteral("not a day"), QStringLiteral("someday")),
        onDays(QStringLiteral("second monday"), QStringLiteral("2026-12-14")),
    };
    const QList<QList<TodoItem>> scheduled = week.todosByDay(todos);
    EXPECT_EQ(titles(scheduled[0]), (QStringList{QStringLiteral("monday"), QStringLiteral("second monday")}));
    EXPECT_EQ(titles(scheduled[1]), QStringList{QStringLiteral("both tuesday")});
    for (int index : {2, 3, 4, 5, 6})
        EXPECT_TRUE(scheduled[index].isEmpty()) << index;

    QList<const TodoItem *> pointers;
    for (const TodoItem &todo : todos)
        pointers.append(&todo);
    const QList<QList<const TodoItem *>> withDeadlines = week.todosByDay(pointers, true);
    EXPECT_EQ(withDeadlines[1], QList<const TodoItem *>{&todos[2]}) << "scheduled and due the same day: once";
    EXPECT_EQ(withDeadlines[4], QList<const TodoItem *>{&todos[3]});
    EXPECT_EQ(withDeadlines[6], QList<const TodoItem *>{&todos[1]});
    EXPECT_EQ(week.indexOf(QStringLiteral("2026-12-20")), 6);
    EXPECT_EQ(week.indexOf(QStringLiteral("2026-12-21")), std::nullopt);
    EXPECT_EQ(week.indexOf(std::nullopt), std::nullopt);
}

} // namespace
