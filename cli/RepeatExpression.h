#pragma once

#include "RecurrenceRule.h"

#include <QString>
#include <QStringList>

#include <optional>

// The words a person types for --repeat, and the rule they make: 매일,
// 평일, 주말, 매주 (on the todo's weekday) or "매주 월,수", 격주 or "격주 화",
// "3주마다 금", "3일마다", 매월 (on the todo's date), "매월 15일", "매월 말일",
// 격월, "3개월마다", 매년; in English daily, weekdays, weekly [mon,wed],
// monthly, yearly. A "!" at the end ("매일!", "3일마다!") counts the next
// occurrence from the day the todo is completed, as "완료 후" or "from
// completion" after the words do. An RRULE value ("FREQ=WEEKLY;BYDAY=MO")
// is taken as it is.
namespace RepeatExpression {

struct Repeat {
    RecurrenceRule rule;
    bool fromCompletion = false;
};

// None for anything else.
std::optional<Repeat> parse(const QString &text);

// The words --repeat offers (for the completions and the help).
QStringList examples();

// Whether the next word of a command line belongs to a repeat begun with
// `value` ("매주" may go on with weekdays, "매월" with a day), so
// `--repeat 매주 월,수` needs no quotes.
bool continuesWith(const QString &value, const QString &next);

} // namespace RepeatExpression
