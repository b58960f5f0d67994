#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringView>
#include <QTime>
#include <QTimeZone>

#include <optional>

// A repeat rule in the text form of an RFC 5545 RRULE value, the part of the
// grammar a todo planner needs: FREQ DAILY, WEEKLY, MONTHLY or YEARLY;
// INTERVAL; COUNT or UNTIL; BYDAY (weekdays, with an ordinal such as 2TU or
// -1FR in a monthly rule or a yearly one with BYMONTH), BYMONTHDAY (negative
// counts from the month's end), BYMONTH and WKST. Anything else (BYSETPOS,
// HOURLY, …) is no rule of ours: parse() gives none and callers keep the
// text as it came.
//
// Occurrences are calendar days, as RFC 5545 expands a rule: a day the
// period lacks is skipped (the 31st of a 30-day month, 29 February of a
// common year), never moved to the month's end. The series' first day (its
// DTSTART) is always its first occurrence and counts toward COUNT. A day a
// time zone skipped (Pacific/Apia has no 2011-12-30) gives its occurrence to
// the next day, once.
struct RecurrenceRule {
    enum class Frequency { daily, weekly, monthly, yearly };

    // One BYDAY entry. `ordinal` 0 means every such weekday of the period;
    // 2 the second, -1 the last.
    struct Weekday {
        int ordinal = 0;
        int day = 1; // Monday 1 … Sunday 7, as QDate::dayOfWeek()
        friend bool operator==(const Weekday &, const Weekday &) = default;
    };

    // UNTIL: a day, or a date-time that is UTC ("Z") or floating (the local
    // clock of whichever zone the series is planned in).
    struct Until {
        QDate day;
        std::optional<QTime> time;
        bool isUTC = false;
        friend bool operator==(const Until &, const Until &) = default;
    };

    Frequency frequency = Frequency::daily;
    int interval = 1;
    QList<Weekday> byDay;
    QList<int> byMonthDay;
    QList<int> byMonth;
    int weekStart = 1;
    std::optional<int> count;
    std::optional<Until> until;

    // The rule of `text` ("FREQ=WEEKLY;BYDAY=MO,WE", names in any case, an
    // optional "RRULE:" in front); none when it is outside the grammar above
    // or breaks a MUST of RFC 5545 (COUNT with UNTIL, BYMONTHDAY in a weekly
    // rule, no FREQ, a part given twice).
    static std::optional<RecurrenceRule> parse(QStringView text);
    // The canonical text: FREQ, INTERVAL (when not 1), BYMONTH, BYMONTHDAY,
    // BYDAY, WKST (when not MO), COUNT, UNTIL. parse(text()) gives the rule.
    QString text() const;

    // The occurrences of the series that begins on `first`, in order, that
    // fall after `after` and on or before `last`, at most `limit` of them.
    // `startMinute` is the time of day of each occurrence, which an UNTIL
    // date-time is compared with (none: the start of the day); `zone` places
    // UNTIL's instant and tells which days it skipped. A rule that can never
    // occur again (30 February) ends after a thousand empty periods.
    QList<QDate> days(QDate first, QDate after, QDate last, qsizetype limit, const QTimeZone &zone,
                      std::optional<qint64> startMinute = std::nullopt) const;
    // The first occurrence after `after`, with no end but the rule's own.
    std::optional<QDate> nextDay(QDate first, QDate after, const QTimeZone &zone,
                                 std::optional<qint64> startMinute = std::nullopt) const;

    friend bool operator==(const RecurrenceRule &, const RecurrenceRule &) = default;

private:
    QList<QDate> candidatesIn(QDate periodStart, QDate first) const;
    QDate periodStart(QDate day) const;
    QDate nextPeriod(QDate periodStart) const;
    bool isWithinUntil(QDate day, std::optional<qint64> startMinute, const QTimeZone &zone) const;
};
