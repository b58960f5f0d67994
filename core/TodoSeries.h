#pragma once

#include "TodoRepeat.h"
#include "TodoState.h"

#include <QDate>
#include <QList>
#include <QTimeZone>
#include <QUuid>

#include <optional>

// Repeating todos (TodoRepeat): only the open occurrence of a series is a
// todo; completing it makes the next one. Everything here is a function of
// the list, the instant given and the zone, so every writer (the desktop
// program, the tool, on any computer) that sees the same list makes the
// same todos, and the merge of two such writers keeps one of each.
namespace TodoSeries {

// The id of the occurrence after the one with `id`: a name-based (version 5)
// UUID of it. The completed occurrence names the series and its day, so two
// writers that complete it make one next todo, even when they count "from
// completion" from different days.
QUuid nextID(const QUuid &id);

// The day the series of `item` stands on: the series day of an occurrence
// moved alone, else its scheduled day, else its deadline. None when that is
// no "YYYY-MM-DD" day.
std::optional<QDate> seriesDay(const TodoItem &item, const TodoRepeat &repeat);

// The occurrence after `completed`, which was completed at its `updatedAt`:
// its own id (nextID), open, created and updated at that instant, every
// other field copied, the scheduled day moved to the rule's next day and the
// deadline by as many days, the start of the series kept, COUNT one less;
// no failures, archive time or "next". Counted from the series day, or from
// the completion day in `zone` (and then after the series day too). None
// when the series ends (COUNT reached, past UNTIL) or `completed` does not
// repeat. A todo without any day counts from its completion.
std::optional<TodoItem> successor(const TodoItem &completed, const QTimeZone &zone);

// Brings `state` in line with its completions, however they were made (here,
// by the tool, by a phone that knows nothing of repeating):
// - a completed, unarchived occurrence without "next" gets its successor
//   (unless the list has it already) and "next" set;
// - an open one with "next" (its completion undone) loses it, and its
//   successor goes when nobody changed it since it was made (still open,
//   updatedAt equal to createdAt).
// Each occurrence it marks is stamped `now` (never earlier than it was), so
// the marked version wins the sync's newest-wins rule. True when anything
// changed.
bool reconcile(TodoState &state, Instant now, const QTimeZone &zone);

// Whether saving `edited`, a changed copy of the open occurrence `original`,
// moves that occurrence within its series: both repeat by the same rule and
// the day or the start time changed. Then the person says which they mean.
bool movesOccurrence(const TodoItem &original, const TodoItem &edited);
enum class MoveScope {
    // "이 일정만": the series keeps its day and start ("movedFrom" records
    // them; moving back to them clears it).
    thisOccurrence,
    // "이후 모든 일정": the series goes on from the new day and start; a
    // rule naming the old day (BYDAY with its weekday alone, BYMONTHDAY
    // with its date alone) names the new one.
    followingOccurrences,
};
TodoItem moved(const TodoItem &original, TodoItem edited, MoveScope scope);

// The days after its own on which the series of the open todo `item` will
// come (as if each occurrence is done on its day), within `from`…`to`, at
// most `limit`. Empty for a completed, archived or non-repeating todo.
QList<QDate> comingDays(const TodoItem &item, QDate from, QDate to, const QTimeZone &zone, qsizetype limit = 62);

// For each of `days` (consecutive, ascending), the open repeating todos of
// `items` whose series comes that day (comingDays), in the list's order:
// the todos themselves, to be shown faintly and opened as they are.
QList<QList<TodoItem>> comingByDay(const QList<TodoItem> &items, const QList<QDate> &days, const QTimeZone &zone);

} // namespace TodoSeries
