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
    // Shares the list until an item changes: mostly none does, and only the
    // categories whose meaning moved elsewhere can.
    QList<TodoItem> result = items;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TodoCategory category = items.at(i).category;
        if (category != TodoCategory::today && category != TodoCategory::urgent && category != TodoCategory::life)
            continue;
        if (TodoItem item = migrated(items.at(i), today); item != items.at(i))
            result[i] = std::move(item);
    }
    return result;
}

} // namespace LegacyTodoMigration
