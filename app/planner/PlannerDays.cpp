#include "PlannerDays.h"

#include "LocalDay.h"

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

} // namespace PlannerDays
