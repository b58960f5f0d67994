#include "ui/CompactTaskRow.h"
#include "ui/DayPeriod.h"

#include "TodoTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(DayPeriodTest, StartMinutesFallIntoTheirPeriods)
{
    // Given start minutes around the boundaries, each lands in its part of the day; missing and out-of-day minutes are morning.
    struct Row {
        std::optional<qint64> minute;
        DayPeriod expected;
    };
    const Row rows[] = {
        {std::nullopt, DayPeriod::morning}, {0, DayPeriod::morning},      {719, DayPeriod::morning},
        {720, DayPeriod::afternoon},        {1079, DayPeriod::afternoon}, {1080, DayPeriod::evening},
        {1439, DayPeriod::evening},         {1440, DayPeriod::morning},   {1500, DayPeriod::morning},
        {-30, DayPeriod::morning},
    };
    for (const Row &row : rows)
        EXPECT_EQ(dayPeriod(row.minute), row.expected) << (row.minute ? *row.minute : -1);
    EXPECT_EQ(label(DayPeriod::morning), QStringLiteral("오전"));
    EXPECT_EQ(label(DayPeriod::afternoon), QStringLiteral("오후"));
    EXPECT_EQ(label(DayPeriod::evening), QStringLiteral("저녁"));
    EXPECT_EQ(startMinute(DayPeriod::morning), 540);
    EXPECT_EQ(startMinute(DayPeriod::afternoon), 840);
    EXPECT_EQ(startMinute(DayPeriod::evening), 1140);
}

TEST(CompactTaskRowTest, DetailLine)
{
    // Given a todo's day, start and priority, the row's detail line names them joined by " · ", or is absent.
    struct Row {
        const char *name;
        std::optional<QString> day;
        std::optional<qint64> start;
        TodoPriority priority;
        std::optional<QString> expected;
    };
    const Row rows[] = {
        {"nothing_to_say", std::nullopt, std::nullopt, TodoPriority::normal, std::nullopt},
        {"low_says_nothing", std::nullopt, std::nullopt, TodoPriority::low, std::nullopt},
        {"day_only", QStringLiteral("2026-12-14"), std::nullopt, TodoPriority::normal, QStringLiteral("2026-12-14")},
        {"day_afternoon_high", QStringLiteral("2026-12-14"), 840, TodoPriority::high,
         QStringLiteral("2026-12-14 · 오후 · 중요")},
        {"critical_undated", std::nullopt, std::nullopt, TodoPriority::critical, QStringLiteral("필수")},
        {"start_without_day_shows_no_time", std::nullopt, 1140, TodoPriority::normal, std::nullopt},
        {"start_without_day_critical", std::nullopt, 600, TodoPriority::critical, QStringLiteral("필수")},
        {"evening", QStringLiteral("2026-01-02"), 1080, TodoPriority::low, QStringLiteral("2026-01-02 · 저녁")},
        {"day_string_as_stored", QStringLiteral("2026-1-2"), 0, TodoPriority::normal, QStringLiteral("2026-1-2 · 오전")},
    };
    for (const Row &row : rows) {
        TodoItem item = makeTodo(QStringLiteral("할 일"));
        item.scheduledDate = row.day;
        item.startMinute = row.start;
        item.priority = row.priority;
        EXPECT_EQ(CompactTaskRow::detailText(item), row.expected) << row.name;
    }
    // A start beyond the day (assigned directly, unnormalised) counts as morning.
    TodoItem late = makeTodo(QStringLiteral("늦은 할 일"));
    late.scheduledDate = QStringLiteral("2026-12-14");
    late.startMinute = 1500;
    EXPECT_EQ(CompactTaskRow::detailText(late), QStringLiteral("2026-12-14 · 오전"));
}

} // namespace
