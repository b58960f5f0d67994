#pragma once

#include "TodoItem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

// The fields of a todo that an edit can change, in the order the merges
// visit them. `id` and `createdAt` never change, and `updatedAt` is the
// version of the whole item rather than a field anyone edits.
enum class TodoItemField {
    title,
    isCompleted,
    category,
    scheduledDate,
    startMinute,
    durationMinutes,
    deadlineDate,
    project,
    notes,
    priority,
    isPinned,
    origin,
    failedCount,
    lastFailedAt,
    archivedAt,
    extraFields,
};

namespace TodoItemFields {

inline constexpr std::array all{
    TodoItemField::title,        TodoItemField::isCompleted, TodoItemField::category,        TodoItemField::scheduledDate,
    TodoItemField::startMinute,  TodoItemField::durationMinutes, TodoItemField::deadlineDate, TodoItemField::project,
    TodoItemField::notes,        TodoItemField::priority,    TodoItemField::isPinned,        TodoItemField::origin,
    TodoItemField::failedCount,  TodoItemField::lastFailedAt, TodoItemField::archivedAt,     TodoItemField::extraFields,
};

// The field's key in the todo file ("title", "extraFields" for the unknown keys).
QString key(TodoItemField field);
bool equal(const TodoItem &a, const TodoItem &b, TodoItemField field);
// Sets one field of `to` to its value in `from`, without normalising.
void copy(TodoItem &to, const TodoItem &from, TodoItemField field);
// The fields whose values differ, in the order of `all`.
QList<TodoItemField> differing(const TodoItem &a, const TodoItem &b);
// key() of each field.
QStringList keys(const QList<TodoItemField> &fields);

} // namespace TodoItemFields
