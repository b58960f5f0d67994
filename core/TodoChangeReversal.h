#pragma once

#include "Instant.h"
#include "TodoChangeJournal.h"

#include <QList>

#include <functional>

// Undoing one journal entry on the list as it is now, with the three-way
// merge of FileTodoRepository::rebasedItems: the base is the entry's
// `after`, "ours" its `before`, "theirs" the current list. So a todo's
// fields come back where nobody changed them since, a field someone else
// changed since keeps their (later) value, a todo deleted since stays
// deleted, and everything the entry did not touch stays as it is.
namespace TodoChangeReversal {

struct Result {
    QList<TodoItem> items;
    // Deleted todos brought back under a new id, because their id is
    // deleted for good in a sync (see `isDeletedForGood`): old id, new id.
    QList<std::pair<QUuid, QUuid>> renewedIDs;
};

// `now` stamps every todo the undo changes, so that the undo is the newest
// edit of each and wins the next sync. `isDeletedForGood` tells whether an
// id has a sync tombstone, which would delete a todo brought back under it.
Result reverted(const TodoChangeJournal::Entry &entry, const QList<TodoItem> &current, Instant now,
                const std::function<bool(const QUuid &)> &isDeletedForGood);

} // namespace TodoChangeReversal
