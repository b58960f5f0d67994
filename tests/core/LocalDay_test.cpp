#include "LocalDay.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QTimeZone berlin("Europe/Berlin");
const QTimeZone seoul("Asia/Seoul");
const QTimeZone newYork("America/New_York");

Instant at(int year, int month, int day, int hour, int minute, const QTimeZone &zone)
{
    return InstantClock::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute), zone));
}

QString describe(Instant instant, const QTimeZone &zone)
{
    return InstantClock::toDateTime(instant).toTimeZone(zone).toString(QStringLiteral("yyyy-MM-dd HH:mm ddd"));
}

TEST(LocalDayTest, DayStringFollowsTheZone)
{
    ASSERT_TRUE(berlin.isValid() && seoul.isValid() && newYork.isValid()) << "time zone data is missing";
    const Instant lateEvening = at(2024, 3, 5, 23, 30, berlin);
    EXPECT_EQ(LocalDay::string(at(2024, 3, 5, 0, 0, berlin), berlin), QStringLiteral("2024-03-05"));
    EXPECT_EQ(LocalDay::string(lateEvening, berlin), QStringLiteral("2024-03-05"));
    EXPECT_EQ(LocalDay::string(lateEvening, seoul), QStringLiteral("2024-03-06"));
    EXPECT_EQ(LocalDay::string(at(12345, 1, 2, 12, 0, berlin), berlin), QStringLiteral("12345-01-02"));
}

TEST(LocalDayTest, ParsingDayStrings)
{
    const Instant midnight = at(2024, 3, 5, 0, 0, berlin);
    const std::pair<const char *, std::optional<Instant>> rows[] = {
        {"2024-03-05", midnight},
        {"2024-3-5", midnight},
        {"2024-xx-03-05", midnight},
        {"-2024--03-05-", midnight},
        {"+2024-+03-05", midnight},
        {"2024-02-30", at(2024, 3, 1, 0, 0, berlin)}, // rolls over like calendar components
        {"2024-13-01", at(2025, 1, 1, 0, 0, berlin)},
        {"2024-03", std::nullopt},
        {"2024-03-05-06", std::nullopt},
        {"", std::nullopt},
        {"today", std::nullopt},
    };
    for (const auto &[text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(LocalDay::date(QString::fromLatin1(text), berlin), expected);
    }
}

TEST(LocalDayTest, StartOfDayInsideADaylightSavingGap)
{
    // Clocks in Santiago jumped from 00:00 to 01:00 on 2022-09-11.
    const QTimeZone santiago("America/Santiago");
    const std::optional<Instant> start = LocalDay::date(QStringLiteral("2022-09-11"), santiago);
    ASSERT_TRUE(start);
    EXPECT_EQ(LocalDay::string(*start, santiago), QStringLiteral("2022-09-11"));
    EXPECT_EQ(LocalDay::string(*start - 1, santiago), QStringLiteral("2022-09-10"));
}

TEST(LocalDayTest, AddingDaysKeepsTheClockTimeAcrossDaylightSaving)
{
    const Instant beforeSpring = at(2024, 3, 30, 12, 0, berlin); // clocks go forward on 31 March
    const Instant next = LocalDay::addingDays(1, beforeSpring, berlin);
    EXPECT_EQ(describe(next, berlin), describe(at(2024, 3, 31, 12, 0, berlin), berlin));
    EXPECT_EQ(next - beforeSpring, 23 * 3600.0);
    const Instant beforeAutumn = at(2024, 11, 2, 8, 15, newYork); // clocks go back on 3 November
    EXPECT_EQ(LocalDay::addingDays(1, beforeAutumn, newYork) - beforeAutumn, 25 * 3600.0);
    EXPECT_EQ(LocalDay::addingDays(-365, at(2024, 3, 1, 9, 0, berlin), berlin), at(2023, 3, 2, 9, 0, berlin));
    const Instant precise = beforeSpring + 0.123456;
    EXPECT_NEAR(LocalDay::addingDays(1, precise, berlin) - next, 0.123456, 1e-6) << "sub-second part is kept";
}

TEST(LocalDayTest, WeeksStartOnMonday)
{
    EXPECT_EQ(describe(LocalDay::startOfWeek(at(2024, 3, 10, 18, 0, berlin), berlin), berlin),
              describe(at(2024, 3, 4, 0, 0, berlin), berlin)) << "Sunday belongs to the week of the Monday before";
    EXPECT_EQ(LocalDay::startOfWeek(at(2024, 3, 4, 0, 0, berlin), berlin), at(2024, 3, 4, 0, 0, berlin));
    EXPECT_EQ(LocalDay::startOfWeek(at(2024, 4, 2, 10, 0, berlin), berlin), at(2024, 4, 1, 0, 0, berlin))
        << "a week that starts after the daylight-saving change";
}

TEST(LocalDayTest, MonthGridShapes)
{
    struct Row {
        const char *name;
        int year, month;
        qsizetype cells;
        QDate first;
    };
    const Row rows[] = {
        {"28-day February starting on Monday", 2021, 2, 28, QDate(2021, 2, 1)},
        {"31-day month starting on Sunday", 2024, 12, 42, QDate(2024, 11, 25)},
        {"30-day month starting on Wednesday", 2024, 5, 35, QDate(2024, 4, 29)},
        {"month containing the spring change", 2024, 3, 35, QDate(2024, 2, 26)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<Instant> grid = LocalDay::monthGrid(at(row.year, row.month, 15, 13, 0, berlin), berlin);
        ASSERT_EQ(grid.size(), row.cells);
        EXPECT_EQ(LocalDay::day(grid.first(), berlin), row.first);
        EXPECT_EQ(LocalDay::day(grid.first(), berlin).dayOfWeek(), 1);
        for (qsizetype i = 1; i < grid.size(); ++i)
            EXPECT_EQ(LocalDay::day(grid[i - 1], berlin).daysTo(LocalDay::day(grid[i], berlin)), 1) << "cell " << i;
    }
}

TEST(LocalDayTest, ClockLabels)
{
    const std::pair<qint64, const char *> rows[] = {{0, "00:00"}, {615, "10:15"}, {1439, "23:59"}, {-10, "00:00"}, {5000, "23:59"}};
    for (const auto &[minute, label] : rows)
        EXPECT_EQ(LocalDay::timeLabel(minute), QLatin1String(label)) << minute;
}

TEST(LocalDayTest, DefaultZoneIsTheSystemZone)
{
    const Instant now = InstantClock::now();
    EXPECT_EQ(LocalDay::string(now), QDateTime::currentDateTime().date().toString(Qt::ISODate));
}

} // namespace
