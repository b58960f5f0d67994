#include "planner/PlannerDays.h"

#include "LocalDay.h"

#include <QHash>

namespace PlannerDays {

QString key(QDate day)
{
    return LocalDay::string(LocalDay::startOfDay(day));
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

QList<QDate> weekDays(QDate day)
{
    const Instant monday = LocalDay::startOfWeek(LocalDay::startOfDay(day));
    QList<QDate> days;
    days.reserve(7);
    for (int offset = 0; offset < 7; ++offset)
        days.append(LocalDay::day(LocalDay::addingDays(offset, monday)));
    return days;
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

QList<QList<TodoItem>> todosByDay(const QList<TodoItem> &todos, const QList<QDate> &days, bool deadlines)
{
    QList<QList<TodoItem>> byDay(days.size());
    if (days.isEmpty())
        return byDay;
    QHash<QString, qsizetype> indexOf;
    for (qsizetype index = 0; index < days.size(); ++index)
        indexOf.insert(key(days[index]), index);
    // Day strings of one length sort as their days do: most todos of a long
    // list fall outside the shown days and are passed over without a lookup.
    const QString first = key(days.first());
    const QString last = key(days.last());
    const auto shownIndex = [&](const std::optional<QString> &day) -> qsizetype {
        if (!day || (first.size() == last.size() && (*day < first || *day > last)))
            return -1;
        return indexOf.value(*day, -1);
    };
    for (const TodoItem &item : todos) {
        const qsizetype scheduled = shownIndex(item.scheduledDate);
        if (scheduled >= 0)
            byDay[scheduled].append(item);
        const qsizetype due = deadlines ? shownIndex(item.deadlineDate) : -1;
        if (due >= 0 && due != scheduled)
            byDay[due].append(item);
    }
    return byDay;
}

} // namespace PlannerDays
