#include "planner/PlannerDays.h"

#include "LocalDay.h"
#include "TodoDays.h"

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

} // namespace PlannerDays
