#include "LegacyTodoMigration.h"

namespace LegacyTodoMigration {

TodoItem migrated(TodoItem item, const QString &today)
{
    if (item.category == TodoCategory::today && !item.scheduledDate && !item.isCompleted)
        item.scheduledDate = today;
    if (item.priority == TodoPriority::normal && item.category == TodoCategory::urgent)
        item.priority = TodoPriority::high;
    if (!item.project && item.category == TodoCategory::life)
        item.project = QStringLiteral("생활");
    return item;
}

QList<TodoItem> migrated(const QList<TodoItem> &items, const QString &today)
{
    QList<TodoItem> result;
    result.reserve(items.size());
    for (const TodoItem &item : items)
        result.append(migrated(item, today));
    return result;
}

} // namespace LegacyTodoMigration
