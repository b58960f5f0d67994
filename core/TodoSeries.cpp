#include "TodoSeries.h"

#include "LocalDay.h"

#include <algorithm>

namespace TodoSeries {
namespace {

// Our namespace for the ids of next occurrences (itself a name-based UUID).
const QUuid nextOccurrenceNamespace = QUuid::createUuidV5(QUuid(), QStringLiteral("app.zedazur.repeat.next"));

QString dayText(QDate date)
{
    return date.toString(Qt::ISODate);
}

bool isUnchangedSince(const TodoItem &item)
{
    return !item.isCompleted && !item.archivedAt && InstantClock::isIdentical(item.updatedAt, item.createdAt);
}

void stamp(TodoItem &item, Instant now)
{
    item.updatedAt = std::max(item.updatedAt, now);
}

// The start time of the series: an occurrence moved alone keeps the series'.
std::optional<qint64> seriesStart(const TodoItem &item, const TodoRepeat &repeat)
{
    return repeat.movedFrom ? repeat.movedFrom->startMinute : item.startMinute;
}

} // namespace

QUuid nextID(const QUuid &id)
{
    return QUuid::createUuidV5(nextOccurrenceNamespace, id.toString(QUuid::WithoutBraces).toUpper());
}

std::optional<QDate> seriesDay(const TodoItem &item, const TodoRepeat &repeat)
{
    if (repeat.movedFrom)
        return LocalDay::exactDay(repeat.movedFrom->day);
    if (item.scheduledDate)
        return LocalDay::exactDay(item.scheduledDate);
    return LocalDay::exactDay(item.deadlineDate);
}

std::optional<TodoItem> successor(const TodoItem &completed, const QTimeZone &zone)
{
    const std::optional<TodoRepeat> repeat = TodoRepeat::of(completed);
    if (!repeat || (repeat->rule.count && *repeat->rule.count <= 1))
        return std::nullopt;
    const std::optional<QDate> ownDay = seriesDay(completed, *repeat);
    const QDate completionDay = LocalDay::day(completed.updatedAt, zone);
    const std::optional<qint64> startMinute = seriesStart(completed, *repeat);

    // COUNT is this todo's own count of what is left; the search ignores it.
    RecurrenceRule search = repeat->rule;
    search.count.reset();
    std::optional<QDate> next;
    if (repeat->fromCompletion || !ownDay) {
        if (!completionDay.isValid())
            return std::nullopt;
        next = search.nextDay(completionDay, std::max(completionDay, ownDay.value_or(completionDay)), zone, startMinute);
    } else {
        next = search.nextDay(*ownDay, *ownDay, zone, startMinute);
    }
    if (!next)
        return std::nullopt;

    TodoItem item = completed;
    item.id = nextID(completed.id);
    item.isCompleted = false;
    item.createdAt = completed.updatedAt;
    item.updatedAt = completed.updatedAt;
    item.failedCount = 0;
    item.lastFailedAt.reset();
    item.archivedAt.reset();
    item.startMinute = startMinute;
    // The deadline keeps its distance from the series day.
    const QDate from = ownDay.value_or(completionDay);
    if (const std::optional<QDate> deadline = LocalDay::exactDay(completed.deadlineDate))
        item.deadlineDate = dayText(deadline->addDays(from.daysTo(*next)));
    if (completed.scheduledDate || repeat->movedFrom || !completed.deadlineDate)
        item.scheduledDate = dayText(*next);

    TodoRepeat carried = *repeat;
    carried.movedFrom.reset();
    carried.next.reset();
    if (carried.rule.count)
        carried.rule.count = *carried.rule.count - 1;
    return carried.appliedTo(std::move(item)).normalizedForStorage();
}

bool reconcile(TodoState &state, Instant now, const QTimeZone &zone)
{
    bool changed = false;
    QList<TodoItem> successors;
    QList<QUuid> unneeded;
    for (TodoItem &item : state.items) {
        if (!item.extraFields.contains(TodoRepeat::extraFieldKey))
            continue;
        std::optional<TodoRepeat> repeat = TodoRepeat::of(item);
        if (!repeat)
            continue;
        if (item.isCompleted && !item.archivedAt && !repeat->next) {
            const std::optional<TodoItem> next = successor(item, zone);
            if (!next)
                continue;
            successors.append(*next);
            repeat->next = next->id;
        } else if (!item.isCompleted && repeat->next) {
            unneeded.append(*repeat->next);
            repeat->next.reset();
        } else {
            continue;
        }
        item = repeat->appliedTo(std::move(item));
        stamp(item, now);
        changed = true;
    }
    for (const QUuid &id : unneeded) {
        if (const TodoItem *next = state.item(id); next && isUnchangedSince(*next))
            state.remove(id);
    }
    for (const TodoItem &next : successors)
        state.insert(next); // refused when another writer made it already
    return changed;
}

bool movesOccurrence(const TodoItem &original, const TodoItem &edited)
{
    const std::optional<TodoRepeat> before = TodoRepeat::of(original);
    const std::optional<TodoRepeat> after = TodoRepeat::of(edited);
    if (!before || !after || before->rule != after->rule || original.isCompleted)
        return false;
    return original.scheduledDate != edited.scheduledDate || original.startMinute != edited.startMinute ||
           (!original.scheduledDate && original.deadlineDate != edited.deadlineDate);
}

TodoItem moved(const TodoItem &original, TodoItem edited, MoveScope scope)
{
    std::optional<TodoRepeat> repeat = TodoRepeat::of(edited);
    const std::optional<TodoRepeat> before = TodoRepeat::of(original);
    if (!repeat || !before)
        return edited;
    const std::optional<QDate> oldDay = seriesDay(original, *before);
    if (scope == MoveScope::thisOccurrence) {
        const TodoRepeat::Moved from = before->movedFrom.value_or(
            TodoRepeat::Moved{oldDay ? dayText(*oldDay) : QString(), original.startMinute});
        const bool isBack = edited.startMinute == from.startMinute &&
                            (edited.scheduledDate ? edited.scheduledDate : edited.deadlineDate) == from.day;
        repeat->movedFrom = isBack ? std::nullopt : std::optional(from);
        return repeat->appliedTo(std::move(edited));
    }
    repeat->movedFrom.reset();
    const std::optional<QDate> newDay = seriesDay(edited, *repeat);
    RecurrenceRule &rule = repeat->rule;
    if (oldDay && newDay) {
        if (rule.byDay == QList<RecurrenceRule::Weekday>{{0, oldDay->dayOfWeek()}})
            rule.byDay = {{0, newDay->dayOfWeek()}};
        if (rule.byMonthDay == QList<int>{oldDay->day()})
            rule.byMonthDay = {newDay->day()};
    }
    return repeat->appliedTo(std::move(edited));
}

QList<QDate> comingDays(const TodoItem &item, QDate from, QDate to, const QTimeZone &zone, qsizetype limit)
{
    if (item.isCompleted || item.archivedAt || !item.extraFields.contains(TodoRepeat::extraFieldKey))
        return {};
    const std::optional<TodoRepeat> repeat = TodoRepeat::of(item);
    const std::optional<QDate> first = repeat ? seriesDay(item, *repeat) : std::nullopt;
    if (!first)
        return {};
    QList<QDate> days =
        repeat->rule.days(*first, std::max(*first, from.addDays(-1)), to, limit, zone, seriesStart(item, *repeat));
    // A todo moved alone is shown on its own day; the series goes on from its day.
    days.removeAll(LocalDay::exactDay(item.scheduledDate).value_or(QDate()));
    return days;
}

QList<QList<TodoItem>> comingByDay(const QList<TodoItem> &items, const QList<QDate> &days, const QTimeZone &zone)
{
    QList<QList<TodoItem>> byDay(days.size());
    if (days.isEmpty())
        return byDay;
    for (const TodoItem &item : items) {
        for (const QDate &day : comingDays(item, days.first(), days.last(), zone, days.size()))
            byDay[days.first().daysTo(day)].append(item);
    }
    return byDay;
}

} // namespace TodoSeries
