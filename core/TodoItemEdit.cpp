#include "TodoItemEdit.h"

#include "FileTodoRepository.h"
#include "TodoItemField.h"

namespace TodoItemEdit {

namespace {

// `current`'s extra fields with the keys the edit set, changed or removed.
TodoItem::ExtraFields rebasedExtraFields(const TodoItem::ExtraFields &original, const TodoItem::ExtraFields &edited,
                                         const TodoItem::ExtraFields &current)
{
    TodoItem::ExtraFields rebased = current;
    for (auto [key, value] : edited.asKeyValueRange()) {
        if (original.value(key) != value || !original.contains(key))
            rebased.insert(key, value);
    }
    for (const QString &key : original.keys()) {
        if (!edited.contains(key))
            rebased.remove(key);
    }
    return rebased;
}

} // namespace

bool changesAnything(const TodoItem &original, const TodoItem &edited)
{
    return !TodoItemFields::differing(original, edited).isEmpty();
}

TodoItem appliedOnto(const TodoItem &original, const TodoItem &edited, const TodoItem &current, Instant now)
{
    TodoItem proposed = edited;
    proposed.updatedAt = now;
    if (!TodoItemFields::equal(original, edited, TodoItemField::extraFields))
        proposed.extraFields = rebasedExtraFields(original.extraFields, edited.extraFields, current.extraFields);
    return FileTodoRepository::mergeConcurrentItem(original, proposed, current);
}

} // namespace TodoItemEdit
