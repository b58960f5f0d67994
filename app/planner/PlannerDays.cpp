#include "planner/PlannerDays.h"

#include "LocalDay.h"
#include "TodoDays.h"

#include <algorithm>
#include <limits>

namespace PlannerDays {

QString key(QDate day)
{
    return TodoDays::key(day);
}

QDate adding(qint64 days, QDate day)
{
    return LocalDay::day(LocalDay::addingDays(days, LocalDay::startOfDay(day)));
}

QDate addingMonths(int months, QDate day)
{
    const QDate moved = day.addMonths(months);
    return moved.isValid() ? moved : day;
}

QList<QDate> monthGrid(QDate day)
{
    QList<QDate> days;
    for (Instant cell : LocalDay::monthGrid(LocalDay::startOfDay(day)))
        days.append(LocalDay::day(cell));
    return days;
}

std::optional<QDate> movedByKey(int key, QDate day, int verticalStep)
{
    switch (key) {
    case Qt::Key_Left: return adding(-1, day);
    case Qt::Key_Right: return adding(1, day);
    case Qt::Key_Up: return verticalStep ? std::optional(adding(-verticalStep, day)) : std::nullopt;
    case Qt::Key_Down: return verticalStep ? std::optional(adding(verticalStep, day)) : std::nullopt;
    default: return std::nullopt;
    }
}

void sortForDay(QList<TodoItem> &dayItems)
{
    std::stable_sort(dayItems.begin(), dayItems.end(), [](const TodoItem &a, const TodoItem &b) {
        if (a.isCompleted != b.isCompleted)
            return !a.isCompleted;
        const qint64 startA = a.startMinute.value_or(std::numeric_limits<qint64>::max());
        const qint64 startB = b.startMinute.value_or(std::numeric_limits<qint64>::max());
        if (startA != startB)
            return startA < startB;
        return rank(a.priority) > rank(b.priority);
    });
}

QList<TodoItem> leftBehind(const QList<TodoItem> &todos, QDate today)
{
    const QString todayKey = key(today);
    // Day strings of one length sort as their days do; anything else is no day.
    const auto before = [&](const std::optional<QString> &day) {
        return day && day->size() == todayKey.size() && LocalDay::date(*day) && *day < todayKey;
    };
    QList<TodoItem> overdue;
    QList<TodoItem> earlier;
    for (const TodoItem &item : todos) {
        if (item.isCompleted || item.archivedAt)
            continue;
        if (before(item.deadlineDate))
            overdue.append(item);
        else if (before(item.scheduledDate ? item.scheduledDate : item.deadlineDate))
            earlier.append(item);
    }
    std::stable_sort(overdue.begin(), overdue.end(),
                     [](const TodoItem &a, const TodoItem &b) { return *a.deadlineDate < *b.deadlineDate; });
    std::stable_sort(earlier.begin(), earlier.end(), [](const TodoItem &a, const TodoItem &b) {
        const QString &dayA = a.scheduledDate ? *a.scheduledDate : *a.deadlineDate;
        const QString &dayB = b.scheduledDate ? *b.scheduledDate : *b.deadlineDate;
        if (dayA != dayB)
            return dayA < dayB;
        return a.startMinute.value_or(std::numeric_limits<qint64>::max()) <
               b.startMinute.value_or(std::numeric_limits<qint64>::max());
    });
    return overdue + earlier;
}

} // namespace PlannerDays
