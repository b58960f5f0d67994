#pragma once

#include "TodoRepeat.h"

#include <QDate>
#include <QList>

#include <optional>

// The editor's "반복" as the person chooses it, and the repeat (TodoRepeat)
// it makes. Pure logic: the editor binds its controls to these values.
//
// Kinds and the rules they write, n being `interval`:
//   none            no repeat
//   daily           FREQ=DAILY;INTERVAL=n
//   weekdays        FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR
//   weekly          FREQ=WEEKLY;INTERVAL=n, BYDAY the chosen weekdays; none
//                   while the weekday follows the series day (the rule had
//                   none, or the person has not chosen), so the rule
//                   follows the day when it moves
//   monthly         FREQ=MONTHLY;INTERVAL=n (on the series day's date)
//   monthlyLastDay  FREQ=MONTHLY;INTERVAL=n;BYMONTHDAY=-1
//   yearly          FREQ=YEARLY;INTERVAL=n (on the series day's date)
//   other           a rule none of these says (from another program or
//                   the tool), kept as it is
// then COUNT or UNTIL from `end`, and "from" completion.
struct RepeatChoice {
    enum class Kind { none, daily, weekdays, weekly, monthly, monthlyLastDay, yearly, other };
    enum class End { never, until, count };

    Kind kind = Kind::none;
    int interval = 1;
    // Monday 1 … Sunday 7, ascending.
    QList<int> weekdays;
    // The weekday is the series day's, wherever it moves.
    bool weekdaysFollowDay = true;
    End end = End::never;
    QDate untilDay;
    int count = 10;
    bool fromCompletion = false;
    // The todo's repeat as it came: its other keys, "movedFrom" and "next"
    // are kept, and an `other` rule is written back unchanged.
    std::optional<TodoRepeat> original;

    // The choice for a todo's repeat whose series is on `seriesDay`.
    static RepeatChoice from(const std::optional<TodoRepeat> &repeat, QDate seriesDay);
    // The repeat for a series on `seriesDay`; none for `none`.
    std::optional<TodoRepeat> repeat(QDate seriesDay) const;

    friend bool operator==(const RepeatChoice &, const RepeatChoice &) = default;
};
