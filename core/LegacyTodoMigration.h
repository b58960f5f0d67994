#pragma once

#include "TodoItem.h"

#include <QList>
#include <QString>

// Older versions used the category for what is now the schedule, the
// priority and the project. Every writer of the todo file applies this, so
// what one program writes is what the others show and nobody rewrites it.
namespace LegacyTodoMigration {

// An open "today" todo without a date gets `today` ("yyyy-MM-dd"); an
// "urgent" one of normal priority becomes high; a "life" one without a
// project gets "생활".
TodoItem migrated(TodoItem item, const QString &today);
// Whether migrated() changes the item, whatever the day.
bool needsMigration(const TodoItem &item);

// The list is returned shared, not copied, when no item changes.
QList<TodoItem> migrated(const QList<TodoItem> &items, const QString &today);

} // namespace LegacyTodoMigration
