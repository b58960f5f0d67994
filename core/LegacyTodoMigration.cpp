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
    // Shares the list and copies it only at the first item that changes: a
    // list with nothing to migrate stays one copy in memory.
    QList<TodoItem> result = items;
    for (qsizetype i = 0; i < result.size(); ++i) {
        TodoItem item = migrated(result.at(i), today);
        if (item != result.at(i))
            result[i] = std::move(item);
    }
    return result;
}

} // namespace LegacyTodoMigration
