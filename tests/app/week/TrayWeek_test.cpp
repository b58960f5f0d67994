#include "LocalDay.h"
#include "TodoTestSupport.h"
#include "week/TrayWeek.h"

#include <gtest/gtest.h>

// The week popover's content, without a display: days, title, order,
// count and size.
namespace {

const QTimeZone seoul("Asia/Seoul");
const QTimeZone newYork("America/New_York");
const QLocale korean(QLocale::Korean, QLocale::SouthKorea);

Instant at(int year, int month, int day, int hour, const QTimeZone &zone)
{
    return InstantClock::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, 0), zone));
}

TodoItem scheduled(const QString &title, const QString &day)
{
    TodoItem item = makeTodo(title);
    item.id = QUuid::createUuid();
    item.scheduledDate = day;
    return item;
}

QStringList dayTitles(const TrayWeek &week, const QString &day)
{
    return titles(week.items(day));
}

struct WeekCase {
    const char *name;
    Instant now;
    QTimeZone zone;
    QDate monday;
};

TEST(TrayWeekTest, WeekDaysAreSevenCalendarDaysFromMonday)
{
    // Given instants in weeks holding a DST change or a year end, the week is Monday … Sunday, one calendar day apart.
    const WeekCase cases[] = {
        {"spring forward on Sunday 8 March", at(2026, 3, 8, 12, newYork), newYork, QDate(2026, 3, 2)},
        {"the Monday after it", at(2026, 3, 9, 0, newYork), newYork, QDate(2026, 3, 9)},
        {"fall back on Sunday 1 November, late evening", at(2026, 11, 1, 23, newYork), newYork, QDate(2026, 10, 26)},
        {"year end on Thursday", at(2026, 12, 31, 23, seoul), seoul, QDate(2026, 12, 28)},
        {"new year's day", at(2027, 1, 1, 0, seoul), seoul, QDate(2026, 12, 28)},
    };
    for (const WeekCase &week : cases) {
        SCOPED_TRACE(week.name);
        const std::array<QDate, 7> days = TrayWeek::weekDays(week.now, week.zone);
        for (int offset = 0; offset < 7; ++offset)
            EXPECT_EQ(days[offset], week.monday.addDays(offset)) << offset;
    }
}

TEST(TrayWeekTest, TitleJoinsFirstAndLastDayInKorean)
{
    // Given weeks within a month and across a year end, the title is "M월 d일–M월 d일" with an en dash.
    EXPECT_EQ(TrayWeek::weekTitle(TrayWeek::weekDays(at(2025, 12, 3, 9, seoul), seoul), korean),
              QStringLiteral("12월 1일–12월 7일"));
    EXPECT_EQ(TrayWeek::weekTitle(TrayWeek::weekDays(at(2026, 12, 31, 9, seoul), seoul), korean),
              QStringLiteral("12월 28일–1월 3일"));
}

TEST(TrayWeekTest, ItemsOfADayFollowCompletionStartPriorityCreation)
{
    // Given one day's todos in scrambled order, open ones come first, then earlier starts (none last), higher priority, earlier creation.
    const QString day = QStringLiteral("2026-12-15");
    TodoItem doneEarly = scheduled(QStringLiteral("done early"), day);
    doneEarly.isCompleted = true;
    doneEarly.startMinute = 60;
    TodoItem untimed = scheduled(QStringLiteral("untimed"), day);
    TodoItem late = scheduled(QStringLiteral("late"), day);
    late.startMinute = 900;
    TodoItem morningLow = scheduled(QStringLiteral("morning low"), day);
    morningLow.startMinute = 540;
    morningLow.priority = TodoPriority::low;
    TodoItem morningCritical = scheduled(QStringLiteral("morning critical"), day);
    morningCritical.startMinute = 540;
    morningCritical.priority = TodoPriority::critical;
    TodoItem morningCriticalOlder = morningCritical;
    morningCriticalOlder.id = QUuid::createUuid();
    morningCriticalOlder.title = QStringLiteral("morning critical, older");
    morningCriticalOlder.createdAt = morningCritical.createdAt - 10;
    const TrayWeek week({doneEarly, untimed, late, morningLow, morningCritical, morningCriticalOlder}, std::nullopt,
                           at(2026, 12, 16, 12, seoul), seoul);
    EXPECT_EQ(dayTitles(week, day), (QStringList{QStringLiteral("morning critical, older"), QStringLiteral("morning critical"),
                                                 QStringLiteral("morning low"), QStringLiteral("late"),
                                                 QStringLiteral("untimed"), QStringLiteral("done early")}));
}

TEST(TrayWeekTest, CountsThisWeeksDatedTodosExceptThePendingDeletion)
{
    // Given todos in and outside the week, an undated, an archived one and a pending deletion, only the week's shown ones count, completed included.
    TodoItem completed = scheduled(QStringLiteral("completed"), QStringLiteral("2026-12-14"));
    completed.isCompleted = true;
    const TodoItem pending = scheduled(QStringLiteral("pending"), QStringLiteral("2026-12-16"));
    TodoItem undated = makeTodo(QStringLiteral("undated"));
    undated.id = QUuid::createUuid();
    TodoItem archived = scheduled(QStringLiteral("archived"), QStringLiteral("2026-12-15"));
    archived.archivedAt = 50.0;
    const QList<TodoItem> items{
        completed,
        scheduled(QStringLiteral("sunday"), QStringLiteral("2026-12-20")),
        scheduled(QStringLiteral("last week"), QStringLiteral("2026-12-13")),
        scheduled(QStringLiteral("next week"), QStringLiteral("2026-12-21")),
        pending,
        undated,
        archived,
    };
    const TrayWeek week(items, pending.id, at(2026, 12, 17, 12, seoul), seoul);
    EXPECT_EQ(week.count(), 2);
    EXPECT_TRUE(week.items(QStringLiteral("2026-12-16")).isEmpty());
    EXPECT_TRUE(week.items(QStringLiteral("2026-12-15")).isEmpty()) << "archived todos are not visible";
    EXPECT_TRUE(week.items(QStringLiteral("2026-12-13")).isEmpty()) << "a day outside the week shows nothing";
    EXPECT_EQ(dayTitles(week, QStringLiteral("2026-12-20")), QStringList{QStringLiteral("sunday")});
    EXPECT_EQ(week.today(), QDate(2026, 12, 17));

    const TrayWeek withoutPending(items, std::nullopt, at(2026, 12, 17, 12, seoul), seoul);
    EXPECT_EQ(withoutPending.count(), 3);
}

TEST(TrayWeekTest, PreferredSizeFollowsTheScreenWidth)
{
    // Given the screen widths of the table, the popover is 238 high and 760, 877, 980, 668 or 560 wide.
    const std::pair<double, int> table[] = {{1280, 760}, {1512, 877}, {1800, 980}, {700, 668}, {500, 560}};
    for (const auto &[screen, width] : table)
        EXPECT_EQ(TrayWeek::preferredSize(screen), QSize(width, 238)) << screen;
}

} // namespace
