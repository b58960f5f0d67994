// The core's recurrence expansion next to libical's, the iCalendar library
// the tool's import and export stand on: for every kind of rule a planner
// writes, both give the same days.
#include "RecurrenceRule.h"

#include <libical/ical.h>

#include <gtest/gtest.h>

namespace {

// Writes each day as ISO text, so a failed comparison prints readable dates.
QStringList texts(const QList<QDate> &days)
{
    QStringList result;
    for (const QDate &day : days)
        result.append(day.toString(Qt::ISODate));
    return result;
}

// Asks libical for at most count days of the rule. The iterator yields the start date itself first
// and returns a null time once COUNT or UNTIL ends the rule.
QList<QDate> libicalDays(const char *rule, QDate first, int count)
{
    const icalrecurrencetype recurrence = icalrecurrencetype_from_string(rule);
    const icaltimetype start = icaltime_from_string(first.toString(QStringLiteral("yyyyMMdd")).toLatin1().constData());
    // The iterator is created here and must be released by icalrecur_iterator_free before
    // returning.
    icalrecur_iterator *iterator = icalrecur_iterator_new(recurrence, start);
    QList<QDate> days;
    for (icaltimetype next = icalrecur_iterator_next(iterator); !icaltime_is_null_time(next) && days.size() < count;
         next = icalrecur_iterator_next(iterator))
        days.append(QDate(next.year, next.month, next.day));
    icalrecur_iterator_free(iterator);
    return days;
}

TEST(RecurrenceRuleAgainstLibicalTest, TheSameDaysForEveryKindOfRule)
{
    // Many starts fall on the 29th, the 31st or 29 February, days that some months or years lack.
    // RFC 5545 skips those occurrences rather than moving them, and both sides must agree on that.
    const struct {
        const char *rule;
        QDate first;
    } rows[] = {
        {"FREQ=DAILY", QDate(2025, 12, 28)},
        {"FREQ=DAILY;INTERVAL=10", QDate(2025, 12, 25)},
        {"FREQ=DAILY;COUNT=5", QDate(2026, 2, 26)},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", QDate(2026, 1, 2)},
        {"FREQ=WEEKLY", QDate(2026, 1, 5)},
        {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", QDate(2026, 1, 1)},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH", QDate(2025, 12, 22)},
        {"FREQ=WEEKLY;INTERVAL=3;BYDAY=SU,WE;WKST=SU", QDate(2025, 12, 31)},
        {"FREQ=WEEKLY;UNTIL=20260301", QDate(2026, 1, 4)},
        {"FREQ=MONTHLY", QDate(2026, 1, 31)},
        {"FREQ=MONTHLY;BYMONTHDAY=-1", QDate(2024, 1, 31)},
        {"FREQ=MONTHLY;BYMONTHDAY=29", QDate(2023, 1, 29)},
        {"FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=31", QDate(2026, 1, 31)},
        {"FREQ=MONTHLY;BYDAY=2TU", QDate(2026, 1, 13)},
        {"FREQ=MONTHLY;BYDAY=-1FR", QDate(2026, 1, 30)},
        {"FREQ=MONTHLY;BYMONTHDAY=13;BYDAY=FR", QDate(2026, 2, 13)},
        {"FREQ=YEARLY", QDate(2024, 2, 29)},
        {"FREQ=YEARLY;BYMONTH=3;BYMONTHDAY=5", QDate(2026, 3, 5)},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", QDate(2026, 11, 26)},
        {"FREQ=YEARLY;INTERVAL=4;COUNT=6", QDate(2028, 2, 29)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.rule);
        const std::optional<RecurrenceRule> rule = RecurrenceRule::parse(QString::fromLatin1(row.rule));
        // A failed ASSERT here ends the whole test at the first rule the core cannot parse.
        ASSERT_TRUE(rule);
        // The start is prepended and 29 further days are asked for, so the list lines up with
        // libical's 30, whose first day is the start. The 2200 end date is far enough away that
        // only COUNT or UNTIL cut a row short.
        const QList<QDate> ours = QList<QDate>{row.first} +
                                  rule->days(row.first, row.first, QDate(2200, 1, 1), 29, QTimeZone::utc());
        EXPECT_EQ(texts(ours), texts(libicalDays(row.rule, row.first, 30)));
    }
}

} // namespace
