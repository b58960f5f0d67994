#pragma once

#include "TodoItem.h"
#include "TodoReminders.h"
#include "planner/RepeatChoice.h"
#include "ui/DayPeriod.h"

#include <QDate>
#include <QString>

#include <optional>

// The task editor's fields as the person edits them, and the todo they
// make. Pure logic: the editor's window binds its controls to these values.
struct TaskEditorForm {
    QString title;
    QString project;
    QString notes;
    TodoPriority priority = TodoPriority::normal;
    bool hasSchedule = false;
    QDate scheduledDate;
    DayPeriod dayPeriod = DayPeriod::morning;
    bool hasDeadline = false;
    QDate deadlineDate;
    bool isPinned = false;
    TodoReminders reminders;
    RepeatChoice repeat;

    // The form for `item`: absent texts empty, the days from the item's day
    // strings (`today` when absent or unreadable), the period of its start
    // minute (540 when it has none), its reminders and its repeat.
    static TaskEditorForm from(const TodoItem &item, QDate today);

    // The day the repeat goes by: the scheduled day, else the deadline,
    // else none.
    QDate seriesDay() const;

    // Trimmed of white space and line breaks at both ends; none when empty.
    static std::optional<QString> normalized(const QString &text);

    // The title can be saved: not blank after trimming.
    bool canSave() const;

    // `item` with the form's fields: trimmed title, project and notes
    // (absent when blank), priority, pin, and the day with the period's
    // start (540, 840, 1140) or neither, the deadline or none, and the
    // reminders and repeat when they were changed (an unreadable stored
    // one stays as it is). Every field the form does not show is kept as it
    // came.
    TodoItem applied(TodoItem item) const;
};
