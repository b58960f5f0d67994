#include "planner/TaskEditorForm.h"

#include "LocalDay.h"

namespace {

QDate dayOf(const std::optional<QString> &dayString, QDate fallback)
{
    if (!dayString)
        return fallback;
    const std::optional<Instant> start = LocalDay::date(*dayString);
    return start ? LocalDay::day(*start) : fallback;
}

QString dayString(QDate date)
{
    return LocalDay::string(LocalDay::startOfDay(date));
}

} // namespace

TaskEditorForm TaskEditorForm::from(const TodoItem &item, QDate today)
{
    TaskEditorForm form{
        .title = item.title,
        .project = item.project.value_or(QString()),
        .notes = item.notes.value_or(QString()),
        .priority = item.priority,
        .hasSchedule = item.scheduledDate.has_value(),
        .scheduledDate = dayOf(item.scheduledDate, today),
        .dayPeriod = ::dayPeriod(item.startMinute.value_or(540)),
        .hasDeadline = item.deadlineDate.has_value(),
        .deadlineDate = dayOf(item.deadlineDate, today),
        .isPinned = item.isPinned,
        .reminders = TodoReminders::of(item),
    };
    form.repeat = RepeatChoice::from(TodoRepeat::of(item), form.seriesDay());
    return form;
}

QDate TaskEditorForm::seriesDay() const
{
    return hasSchedule ? scheduledDate : hasDeadline ? deadlineDate : QDate();
}

std::optional<QString> TaskEditorForm::normalized(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

bool TaskEditorForm::canSave() const
{
    return !title.trimmed().isEmpty();
}

TodoItem TaskEditorForm::applied(TodoItem item) const
{
    item.title = title.trimmed();
    item.project = normalized(project);
    item.notes = normalized(notes);
    item.priority = priority;
    item.isPinned = isPinned;
    if (hasSchedule) {
        item.scheduledDate = dayString(scheduledDate);
        item.startMinute = ::startMinute(dayPeriod);
    } else {
        item.scheduledDate.reset();
        item.startMinute.reset();
    }
    item.deadlineDate = hasDeadline ? std::optional(dayString(deadlineDate)) : std::nullopt;
    if (reminders != TodoReminders::of(item))
        item = reminders.appliedTo(std::move(item));
    if (repeat.original || repeat.kind != RepeatChoice::Kind::none) {
        const std::optional<TodoRepeat> chosen = repeat.repeat(seriesDay());
        item = chosen ? chosen->appliedTo(std::move(item)) : TodoRepeat::removedFrom(std::move(item));
    }
    return item;
}
