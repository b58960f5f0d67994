/*
 * Checks RecurrenceRule in three ways: parsing rule text into a canonical form that parses back to
 * an equal rule; expanding the days after a first day in a given time zone, optionally at a start
 * minute; and counting occurrences from the first day even when only a later window is asked for.
 * Each table row runs under SCOPED_TRACE with its name, so a failure names the case. The small
 * helpers turn ISO text into QDate values and back, so expected days can be written as one
 * space-separated string.
 */
#include "RecurrenceRule.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// QDate::fromString returns an invalid QDate for text that is not an ISO date, so every date text
// in the tables must be well formed.
QDate day(const char *text)
{
    return QDate::fromString(QString::fromLatin1(text), Qt::ISODate);
}

// Converts dates to ISO text so a failed comparison prints readable day lists instead of QDate
// objects.
QStringList texts(const QList<QDate> &days)
{
    QStringList result;
    for (const QDate &date : days)
        result.append(date.toString(Qt::ISODate));
    return result;
}

// SkipEmptyParts makes an empty string yield an empty list, which is how a row states that no day
// comes at all.
QStringList split(const char *days)
{
    return QString::fromLatin1(days).split(u' ', Qt::SkipEmptyParts);
}

// Each row either gives the canonical text the rule must print or leaves it null, meaning parse
// must return no rule.
TEST(RecurrenceRuleTest, ReadsTheRulesOfAPlannerAndWritesThemCanonically)
{
    const struct {
        const char *name;
        const char *text;
        const char *canonical; // null: refused
    } rows[] = {
        {"daily", "FREQ=DAILY", "FREQ=DAILY"},
        {"names in any case, RRULE: in front", "rrule:freq=weekly;byday=mo,we", "FREQ=WEEKLY;BYDAY=MO,WE"},
        {"interval 1 and WKST=MO are defaults", "FREQ=WEEKLY;INTERVAL=1;WKST=MO", "FREQ=WEEKLY"},
        {"parts in the canonical order", "UNTIL=20261231;BYDAY=MO;INTERVAL=2;FREQ=WEEKLY;WKST=SU",
         "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO;WKST=SU;UNTIL=20261231"},
        {"last day of the month", "FREQ=MONTHLY;BYMONTHDAY=-1", "FREQ=MONTHLY;BYMONTHDAY=-1"},
        {"second Tuesday", "FREQ=MONTHLY;BYDAY=2TU", "FREQ=MONTHLY;BYDAY=2TU"},
        {"last Friday with a plus sign elsewhere", "FREQ=MONTHLY;BYDAY=-1FR;BYMONTHDAY=+13", "FREQ=MONTHLY;BYMONTHDAY=13;BYDAY=-1FR"},
        {"yearly in March", "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=5", "FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=5"},
        {"UTC date-time until", "FREQ=DAILY;UNTIL=20260103T000000Z", "FREQ=DAILY;UNTIL=20260103T000000Z"},
        {"floating date-time until", "FREQ=DAILY;UNTIL=20260103T093000", "FREQ=DAILY;UNTIL=20260103T093000"},
        {"count", "FREQ=DAILY;COUNT=5", "FREQ=DAILY;COUNT=5"},
        {"repeated weekdays once", "FREQ=WEEKLY;BYDAY=MO,MO", "FREQ=WEEKLY;BYDAY=MO"},
        {"count and until together", "FREQ=DAILY;COUNT=2;UNTIL=20260101", nullptr},
        {"no frequency", "INTERVAL=2", nullptr},
        {"hourly", "FREQ=HOURLY", nullptr},
        {"set positions", "FREQ=MONTHLY;BYDAY=MO,TU;BYSETPOS=-1", nullptr},
        {"a part twice", "FREQ=DAILY;FREQ=WEEKLY", nullptr},
        {"month day in a weekly rule", "FREQ=WEEKLY;BYMONTHDAY=3", nullptr},
        {"ordinal in a weekly rule", "FREQ=WEEKLY;BYDAY=1MO", nullptr},
        {"weekday of the year", "FREQ=YEARLY;BYDAY=20MO", nullptr},
        {"interval zero", "FREQ=DAILY;INTERVAL=0", nullptr},
        {"month day zero", "FREQ=MONTHLY;BYMONTHDAY=0", nullptr},
        {"month 13", "FREQ=YEARLY;BYMONTH=13", nullptr},
        {"until that is no day", "FREQ=DAILY;UNTIL=20260230", nullptr},
        {"until with a dash", "FREQ=DAILY;UNTIL=2026-01-01", nullptr},
        {"empty", "", nullptr},
        {"an empty part", "FREQ=DAILY;", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<RecurrenceRule> rule = RecurrenceRule::parse(QString::fromLatin1(row.text));
        if (!row.canonical) {
            // gtest evaluates the streamed message only when the expectation fails, that is, only
            // when a rule was returned, so rule is never dereferenced empty here.
            EXPECT_FALSE(rule) << rule->text().toStdString();
            continue;
        }
        ASSERT_TRUE(rule);
        EXPECT_EQ(rule->text().toStdString(), row.canonical);
        // Parsing the canonical text again must give an equal rule, so text() is a fixed point of
        // parse.
        EXPECT_EQ(RecurrenceRule::parse(rule->text()), rule);
    }
}

// Rows name the calendar or time zone effect they exercise; expected days never include the first
// day itself.
TEST(RecurrenceRuleTest, ExpandsCalendarDaysAsRfc5545Does)
{
    const QTimeZone utc = QTimeZone::utc();
    const QTimeZone seoul("Asia/Seoul");
    const QTimeZone newYork("America/New_York");
    const QTimeZone berlin("Europe/Berlin");
    const QTimeZone apia("Pacific/Apia");
    // A QTimeZone built from an unknown id is invalid, and the UNTIL and Apia rows depend on the
    // real transitions of these zones, so the test stops rather than giving misleading failures.
    ASSERT_TRUE(seoul.isValid() && newYork.isValid() && berlin.isValid() && apia.isValid()) << "time zone data is missing";
    const struct {
        const char *name;
        const char *rule;
        const char *first;
        // Minutes after local midnight, as the row names show: 540 is 09:00 and 600 is 10:00. In
        // Seoul, at UTC+9, 09:00 on 2026-01-03 is exactly 20260103T000000Z, so that day is kept.
        // 10:00 is 01:00Z, after UNTIL, so only 2026-01-02 remains.
        std::optional<qint64> startMinute;
        // A reference binds to the zone locals above, which outlive the rows array.
        const QTimeZone &zone;
        const char *expected; // the next days after `first`, at most six
    } rows[] = {
        {"the 31st skips shorter months", "FREQ=MONTHLY", "2026-01-31", {}, utc,
         "2026-03-31 2026-05-31 2026-07-31 2026-08-31 2026-10-31 2026-12-31"},
        {"the last day of each month, February 29 included", "FREQ=MONTHLY;BYMONTHDAY=-1", "2024-01-31", {}, utc,
         "2024-02-29 2024-03-31 2024-04-30 2024-05-31 2024-06-30 2024-07-31"},
        {"February 29 comes every fourth year, not in 2100", "FREQ=YEARLY", "2096-02-29", {}, utc,
         "2104-02-29 2108-02-29 2112-02-29 2116-02-29 2120-02-29 2124-02-29"},
        {"the 29th skips a common February", "FREQ=MONTHLY;BYMONTHDAY=29", "2023-01-29", {}, utc,
         "2023-03-29 2023-04-29 2023-05-29 2023-06-29 2023-07-29 2023-08-29"},
        {"every year on December 31", "FREQ=YEARLY", "2025-12-31", {}, utc,
         "2026-12-31 2027-12-31 2028-12-31 2029-12-31 2030-12-31 2031-12-31"},
        {"every ten days across a year end", "FREQ=DAILY;INTERVAL=10", "2025-12-25", {}, utc,
         "2026-01-04 2026-01-14 2026-01-24 2026-02-03 2026-02-13 2026-02-23"},
        {"every second week on Monday and Thursday across a year end", "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH",
         "2025-12-22", {}, utc, "2025-12-25 2026-01-05 2026-01-08 2026-01-19 2026-01-22 2026-02-02"},
        {"every third week from a Wednesday, weeks from Sunday", "FREQ=WEEKLY;INTERVAL=3;BYDAY=SU,WE;WKST=SU",
         "2025-12-31", {}, utc, "2026-01-18 2026-01-21 2026-02-08 2026-02-11 2026-03-01 2026-03-04"},
        {"weekdays over a weekend", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", "2026-01-01", {}, utc,
         "2026-01-02 2026-01-05 2026-01-06 2026-01-07 2026-01-08 2026-01-09"},
        {"the second Tuesday", "FREQ=MONTHLY;BYDAY=2TU", "2026-01-13", {}, utc,
         "2026-02-10 2026-03-10 2026-04-14 2026-05-12 2026-06-09 2026-07-14"},
        {"COUNT counts the first day", "FREQ=WEEKLY;COUNT=3", "2026-01-01", {}, utc, "2026-01-08 2026-01-15"},
        {"UNTIL a day includes it", "FREQ=DAILY;UNTIL=20260105", "2026-01-01", {}, utc,
         "2026-01-02 2026-01-03 2026-01-04 2026-01-05"},
        {"UNTIL in UTC meets 09:00 in Seoul exactly", "FREQ=DAILY;UNTIL=20260103T000000Z", "2026-01-01", 540, seoul,
         "2026-01-02 2026-01-03"},
        {"UNTIL in UTC is before 10:00 in Seoul", "FREQ=DAILY;UNTIL=20260103T000000Z", "2026-01-01", 600, seoul,
         "2026-01-02"},
        {"UNTIL across Seoul's daylight saving of 1988", "FREQ=DAILY;UNTIL=19880507T233000Z", "1988-05-06", 540, seoul,
         "1988-05-07 1988-05-08"},
        {"UNTIL across New York's spring forward", "FREQ=DAILY;UNTIL=20260309T133000Z", "2026-03-06", 570, newYork,
         "2026-03-07 2026-03-08 2026-03-09"},
        {"UNTIL at the first of Berlin's two 02:30s", "FREQ=WEEKLY;UNTIL=20261025T003000Z", "2026-10-18", 150, berlin,
         "2026-10-25"},
        {"a floating UNTIL is read in the zone", "FREQ=DAILY;UNTIL=20260309T093000", "2026-03-06", 570, newYork,
         "2026-03-07 2026-03-08 2026-03-09"},
        {"Apia's skipped day hands its occurrence on once", "FREQ=DAILY", "2011-12-28", {}, apia,
         "2011-12-29 2011-12-31 2012-01-01 2012-01-02 2012-01-03 2012-01-04"},
        {"a Friday series in Apia meets the skipped Friday", "FREQ=WEEKLY", "2011-12-23", 540, apia,
         "2011-12-31 2012-01-06 2012-01-13 2012-01-20 2012-01-27 2012-02-03"},
        {"the same Friday series in UTC", "FREQ=WEEKLY", "2011-12-23", 540, utc,
         "2011-12-30 2012-01-06 2012-01-13 2012-01-20 2012-01-27 2012-02-03"},
        {"30 February never comes", "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30", "2026-01-01", {}, utc, ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<RecurrenceRule> rule = RecurrenceRule::parse(QString::fromLatin1(row.rule));
        ASSERT_TRUE(rule);
        // The first day is passed as both the series start and the window start, and only days
        // after it come back. The third test shows the same exclusion of the window start. The
        // window runs to 9999-12-31 and is capped at six days, which matches the at-most-six
        // expected days.
        const QList<QDate> days = rule->days(day(row.first), day(row.first), QDate(9999, 12, 31), 6, row.zone, row.startMinute);
        EXPECT_EQ(texts(days), split(row.expected));
    }
}

// A window later than the first day must still count occurrences from the first day, so COUNT
// limits the whole series rather than the window.
TEST(RecurrenceRuleTest, AWindowOfDaysKeepsCountingFromTheFirst)
{
    // A series of four from January 1: the window sees its third and fourth.
    const RecurrenceRule rule = *RecurrenceRule::parse(u"FREQ=WEEKLY;COUNT=4");
    // COUNT=4 weekly from 2026-01-01 gives the 1st, 8th, 15th and 22nd. A window starting on the
    // 10th therefore sees only the last two, and the limit of ten does not add more.
    EXPECT_EQ(texts(rule.days(day("2026-01-01"), day("2026-01-10"), day("2026-12-31"), 10, QTimeZone::utc())),
              split("2026-01-15 2026-01-22"));
    // A window ending on 2026-01-08 includes that end day.
    EXPECT_EQ(texts(rule.days(day("2026-01-01"), day("2025-12-31"), day("2026-01-08"), 10, QTimeZone::utc())),
              split("2026-01-01 2026-01-08"))
        << "the first day itself is in a window that starts before it";
    // After 2026-01-22, the fourth and last occurrence, the count is used up and no next day
    // exists.
    EXPECT_EQ(rule.nextDay(day("2026-01-01"), day("2026-01-22"), QTimeZone::utc()), std::nullopt);
}

} // namespace
