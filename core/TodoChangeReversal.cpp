#include "TodoChangeReversal.h"

#include "FileTodoRepository.h"
#include "UuidHash.h"

namespace TodoChangeReversal {

Result reverted(const TodoChangeJournal::Entry &entry, const QList<TodoItem> &current, Instant now,
                const std::function<bool(const QUuid &)> &isDeletedForGood)
{
    Result result;
    UuidMap<const TodoChange *> changes;
    QList<TodoItem> baseline;
    QList<TodoItem> proposed;
    for (const TodoChange &change : entry.changes) {
        changes.emplace(change.id, &change);
        if (change.after)
            baseline.append(*change.after);
    }
    // Deleted todos come back at the top, where they are seen.
    for (const TodoChange &change : entry.changes) {
        if (change.after || !change.before)
            continue;
        TodoItem restored = *change.before;
        if (isDeletedForGood(restored.id)) {
            restored.id = QUuid::createUuid();
            result.renewedIDs.append({change.id, restored.id});
        }
        proposed.append(restored);
    }
    for (const TodoItem &item : current) {
        const auto found = changes.find(item.id);
        if (found == changes.end() || !found->second->after)
            proposed.append(item); // untouched, or a deleted todo that is back already
        else if (found->second->before)
            proposed.append(*found->second->before);
        // else: the entry added it, and undoing removes it
    }

    result.items = FileTodoRepository::rebasedItems(baseline, proposed, current);
    UuidMap<const TodoItem *> currentByID;
    for (const TodoItem &item : current)
        currentByID.emplace(item.id, &item);
    for (TodoItem &item : result.items) {
        const auto was = currentByID.find(item.id);
        if (was == currentByID.end() || !(*was->second == item))
            item.updatedAt = now;
    }
    return result;
}

} // namespace TodoChangeReversal
