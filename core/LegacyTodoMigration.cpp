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

bool needsMigration(const TodoItem &item)
{
    // Only the categories whose meaning moved elsewhere.
    switch (item.category) {
    case TodoCategory::today: return !item.scheduledDate && !item.isCompleted;
    case TodoCategory::urgent: return item.priority == TodoPriority::normal;
    case TodoCategory::life: return !item.project;
    case TodoCategory::general: return false;
    }
    return false;
}

QList<TodoItem> migrated(const QList<TodoItem> &items, const QString &today)
{
    // Shares the list until an item changes: mostly none does.
    QList<TodoItem> result = items;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (needsMigration(items.at(i)))
            result[i] = migrated(items.at(i), today);
    }
    return result;
}

} // namespace LegacyTodoMigration
