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
    // The start, minutes after midnight (0–1439); its part of the day is
    // what the 오전/오후/저녁 picker shows.
    int startMinute = 540;
    bool hasDeadline = false;
    QDate deadlineDate;
    bool isPinned = false;
    TodoReminders reminders;
    RepeatChoice repeat;

    // The form for `item`: absent texts empty, the days from the item's day
    // strings (`today` when absent or unreadable), its start minute (540
    // when it has none or one outside a day), its reminders and its repeat.
    static TaskEditorForm from(const TodoItem &item, QDate today);

    // The day the repeat goes by: the scheduled day, else the deadline,
    // else none.
    QDate seriesDay() const;

    // Trimmed of white space and line breaks at both ends; none when empty.
    static std::optional<QString> normalized(const QString &text);

    DayPeriod dayPeriod() const { return ::dayPeriod(startMinute); }
    // Picking a part of the day: its start (540, 840, 1140), unless the
    // start already lies in it.
    void choosePeriod(DayPeriod period);

    // The title can be saved: not blank after trimming.
    bool canSave() const;

    // `item` with what differs between this form and `initial` (the form as
    // the editor opened) applied, and nothing else: a trimmed title,
    // project and notes (absent when blank), the priority, the pin, the day
    // and start (both removed when the schedule is turned off), the
    // deadline, the reminders and the repeat (on the form's series day). A
    // field left as it opened keeps the item's value exactly (an unreadable
    // stored reminder or repeat stays as it is), so saving an untouched form
    // changes nothing.
    TodoItem applied(TodoItem item, const TaskEditorForm &initial) const;

    // The form showing `stored`, the todo as it is now, in every field the
    // person has left as `initial` had it, and this form's value in the
    // fields they changed.
    TaskEditorForm rebased(const TaskEditorForm &initial, const TaskEditorForm &stored) const;

    friend bool operator==(const TaskEditorForm &, const TaskEditorForm &) = default;
};
