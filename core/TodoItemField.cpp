#include "TodoItemField.h"

namespace {

// Calls `use` with the member pointer of the field.
template <typename Use>
decltype(auto) withMember(TodoItemField field, Use &&use)
{
    switch (field) {
    case TodoItemField::title: return use(&TodoItem::title);
    case TodoItemField::isCompleted: return use(&TodoItem::isCompleted);
    case TodoItemField::category: return use(&TodoItem::category);
    case TodoItemField::scheduledDate: return use(&TodoItem::scheduledDate);
    case TodoItemField::startMinute: return use(&TodoItem::startMinute);
    case TodoItemField::durationMinutes: return use(&TodoItem::durationMinutes);
    case TodoItemField::deadlineDate: return use(&TodoItem::deadlineDate);
    case TodoItemField::project: return use(&TodoItem::project);
    case TodoItemField::notes: return use(&TodoItem::notes);
    case TodoItemField::priority: return use(&TodoItem::priority);
    case TodoItemField::isPinned: return use(&TodoItem::isPinned);
    case TodoItemField::origin: return use(&TodoItem::origin);
    case TodoItemField::failedCount: return use(&TodoItem::failedCount);
    case TodoItemField::lastFailedAt: return use(&TodoItem::lastFailedAt);
    case TodoItemField::archivedAt: return use(&TodoItem::archivedAt);
    case TodoItemField::extraFields: return use(&TodoItem::extraFields);
    }
    Q_UNREACHABLE();
}

} // namespace

namespace TodoItemFields {

QString key(TodoItemField field)
{
    switch (field) {
    case TodoItemField::title: return QStringLiteral("title");
    case TodoItemField::isCompleted: return QStringLiteral("isCompleted");
    case TodoItemField::category: return QStringLiteral("category");
    case TodoItemField::scheduledDate: return QStringLiteral("scheduledDate");
    case TodoItemField::startMinute: return QStringLiteral("startMinute");
    case TodoItemField::durationMinutes: return QStringLiteral("durationMinutes");
    case TodoItemField::deadlineDate: return QStringLiteral("deadlineDate");
    case TodoItemField::project: return QStringLiteral("project");
    case TodoItemField::notes: return QStringLiteral("notes");
    case TodoItemField::priority: return QStringLiteral("priority");
    case TodoItemField::isPinned: return QStringLiteral("isPinned");
    case TodoItemField::origin: return QStringLiteral("origin");
    case TodoItemField::failedCount: return QStringLiteral("failedCount");
    case TodoItemField::lastFailedAt: return QStringLiteral("lastFailedAt");
    case TodoItemField::archivedAt: return QStringLiteral("archivedAt");
    case TodoItemField::extraFields: return QStringLiteral("extraFields");
    }
    Q_UNREACHABLE();
}

bool equal(const TodoItem &a, const TodoItem &b, TodoItemField field)
{
    return withMember(field, [&](auto member) { return a.*member == b.*member; });
}

void copy(TodoItem &to, const TodoItem &from, TodoItemField field)
{
    withMember(field, [&](auto member) { to.*member = from.*member; });
}

QStringList keys(const QList<TodoItemField> &fields)
{
    QStringList keys;
    keys.reserve(fields.size());
    for (TodoItemField field : fields)
        keys.append(key(field));
    return keys;
}

QList<TodoItemField> differing(const TodoItem &a, const TodoItem &b)
{
    QList<TodoItemField> fields;
    for (TodoItemField field : all) {
        if (!equal(a, b, field))
            fields.append(field);
    }
    return fields;
}

} // namespace TodoItemFields
