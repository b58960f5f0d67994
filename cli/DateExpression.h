#pragma once

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>

// The day and time words a person types for --date, --deadline and --time.
// Days are read relative to `today` (the caller's clock in the user's zone),
// so the same words give the same answer in every test and time zone.
namespace DateExpression {

// YYYY-MM-DD; M/D and "M월 D일" (the next such day, today included);
// 오늘, 내일, 모레, 글피, 어제; a weekday in Korean (월요일, 월) or English
// (monday, mon) for the coming one, today included; "이번주 <요일>" and
// "다음주 <요일>" for that day of this or next Monday-first week; +Nd, +Nw
// (also +N일, +N주). None for anything else. A day counted from today that
// `zone` skipped (Pacific/Apia has no 2011-12-30) gives the next day that
// exists, the one before for 어제; a day given by its date is given as it
// is, for the caller to refuse when the zone has no such day.
std::optional<QDate> day(const QString &text, QDate today, const QTimeZone &zone = QTimeZone::systemTimeZone());

// HH:MM and H:MM; 9시, 9시 30분, 9시반; with 오전 or 오후 before them
// (오전 12시 is midnight, 오후 12시 noon). Minutes after midnight, or none.
std::optional<int> minuteOfDay(const QString &text);

// A weekday in Korean (월요일, 월) or English (monday, mon), in any case:
// 1 (Monday) … 7 (Sunday), as QDate::dayOfWeek counts; none for any other
// word.
std::optional<int> weekday(const QString &word);

// Whether the next word of a command line belongs to a date or time value
// begun with `value` ("다음주" wants a weekday, "오후" a time, "9시" may go
// on with "30분", "12월" with "25일"), so `--date 다음주 금요일` needs no
// quotes.
bool continuesWith(const QString &value, const QString &next);

} // namespace DateExpression
