#include "TodoReminders.h"

#include "LocalDay.h"

#include <algorithm>
#include <cmath>

namespace {

const QString minutesBeforeKey = QStringLiteral("minutesBefore");
const QString deadlineMorningKey = QStringLiteral("deadlineMorning");


} // namespace

TodoReminders TodoReminders::of(const TodoItem &item)
{
    TodoReminders reminders;
    const auto field = item.extraFields.constFind(extraFieldKey);
    const TodoJSONValue::Object *object = field == item.extraFields.cend() ? nullptr : field->object();
    if (!object)
        return reminders;
    reminders.otherKeys = *object;
    reminders.otherKeys.remove(minutesBeforeKey);
    reminders.otherKeys.remove(deadlineMorningKey);
    const TodoJSONValue *minutesValue = field->member(minutesBeforeKey);
    if (const TodoJSONValue::Array *minutes = minutesValue ? minutesValue->array() : nullptr) {
        for (const TodoJSONValue &value : *minutes) {
            const double *number = value.number();
            if (number && std::isfinite(*number) && *number >= 0 && *number <= maximumMinutesBefore
                && *number == std::floor(*number))
                reminders.minutesBefore.append(int(*number));
        }
    }
    std::sort(reminders.minutesBefore.begin(), reminders.minutesBefore.end());
    reminders.minutesBefore.erase(std::unique(reminders.minutesBefore.begin(), reminders.minutesBefore.end()),
                                  reminders.minutesBefore.end());
    const TodoJSONValue *morningValue = field->member(deadlineMorningKey);
    const bool *morning = morningValue ? morningValue->boolean() : nullptr;
    reminders.onDeadlineMorning = morning && *morning;
    return reminders;
}

TodoItem TodoReminders::appliedTo(TodoItem item) const
{
    if (isEmpty() && otherKeys.isEmpty()) {
        item.extraFields.remove(extraFieldKey);
        return item;
    }
    TodoJSONValue::Object object = otherKeys;
    if (!minutesBefore.isEmpty()) {
        TodoJSONValue::Array minutes;
        for (int minute : minutesBefore)
            minutes.append(double(minute));
        object.insert(minutesBeforeKey, minutes);
    }
    if (onDeadlineMorning)
        object.insert(deadlineMorningKey, true);
    item.extraFields.insert(extraFieldKey, object);
    return item;
}

std::optional<Instant> TodoReminders::startOf(const TodoItem &item, const QTimeZone &zone)
{
    const std::optional<QDate> scheduled = LocalDay::exactDay(item.scheduledDate);
    if (!scheduled || !item.startMinute)
        return std::nullopt;
    return LocalDay::atMinute(*scheduled, *item.startMinute, zone);
}

QList<TodoReminders::Moment> TodoReminders::moments(const TodoItem &item, int deadlineHour, const QTimeZone &zone)
{
    if (!item.extraFields.contains(extraFieldKey))
        return {};
    const TodoReminders reminders = of(item);
    QList<Moment> moments;
    if (const std::optional<Instant> start = startOf(item, zone)) {
        for (int minutes : reminders.minutesBefore)
            moments.append({*start - 60.0 * minutes, minutes});
    }
    if (const std::optional<QDate> deadline = LocalDay::exactDay(item.deadlineDate); deadline && reminders.onDeadlineMorning) {
        if (const std::optional<Instant> morning = LocalDay::atMinute(*deadline, std::clamp(deadlineHour, 0, 23) * 60, zone))
            moments.append({*morning, std::nullopt});
    }
    std::stable_sort(moments.begin(), moments.end(), [](const Moment &a, const Moment &b) { return a.at < b.at; });
    // Two reminders at one moment are one notification; the one about the
    // start says more.
    moments.erase(std::unique(moments.begin(), moments.end(),
                              [](const Moment &a, const Moment &b) { return a.at == b.at; }),
                  moments.end());
    return moments;
}
