#pragma once

#include "FileTodoRepository.h"
#include "TodoChangeJournal.h"
#include "TodoChangeReversal.h"

#include <QList>

// Undoing one entry of the change journal in the todo file: in one step
// under the file's locks, the ids a sync has deleted for good are read (the
// phone-sync snapshot beside the file and the tool's peer state), the entry
// is reverted on the list as it is now (TodoChangeReversal), and the result
// is written and journalled as `repository` records its writes. Throws what
// the repository throws; nothing is written then.
namespace TodoChangeUndo {

struct Outcome {
    // The list before and after the undo; equal when there was nothing
    // left to undo (already undone, or changed again since).
    QList<TodoItem> before;
    QList<TodoItem> after;
    // Deleted todos brought back under a new id (old id, new id).
    QList<std::pair<QUuid, QUuid>> renewedIDs;
};

Outcome undo(const FileTodoRepository &repository, const TodoChangeJournal::Entry &entry, Instant now);

} // namespace TodoChangeUndo
