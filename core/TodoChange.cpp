#include "TodoChange.h"

QList<TodoItemField> TodoChange::changedFields() const
{
    return before && after ? TodoItemFields::differing(*before, *after) : QList<TodoItemField>{};
}

const QString &TodoChange::title() const
{
    return after ? after->title : before->title;
}

namespace {

// The changes for the ids `wanted` accepts.
template <typename Wanted>
QList<TodoChange> changesFor(const QList<TodoItem> &before, const QList<TodoItem> &after, Wanted &&wanted)
{
    // Holds pointers into `before`, which outlives this call.
    UuidMap<const TodoItem *> earlier;
    for (const TodoItem &item : before) {
        if (wanted(item.id))
            earlier.emplace(item.id, &item);
    }
    QList<TodoChange> changes;
    for (const TodoItem &item : after) {
        if (!wanted(item.id))
            continue;
        const auto found = earlier.find(item.id);
        if (found == earlier.end()) {
            changes.append({item.id, std::nullopt, item});
            continue;
        }
        if (!(*found->second == item))
            changes.append({item.id, *found->second, item});
        earlier.erase(found);
    }
    for (const TodoItem &item : before) {
        if (earlier.contains(item.id))
            changes.append({item.id, item, std::nullopt});
    }
    return changes;
}

} // namespace

QList<TodoChange> TodoChange::between(const QList<TodoItem> &before, const QList<TodoItem> &after)
{
    return changesFor(before, after, [](const QUuid &) { return true; });
}

QList<TodoChange> TodoChange::between(const QList<TodoItem> &before, const QList<TodoItem> &after, const UuidSet &ids)
{
    // An empty id set compares nothing, so neither list is walked.
    if (ids.empty())
        return {};
    return changesFor(before, after, [&ids](const QUuid &id) { return ids.contains(id); });
}
