#include "TodoChangeUndo.h"

#include "LocalSyncPeerState.h"
#include "UuidHash.h"

namespace TodoChangeUndo {

namespace {

// The ids a sync carries a deletion of: a todo brought back under one of
// them would be deleted again by the next sync. Read under the file's lock,
// so a sync's deletion that lands meanwhile counts.
UuidSet syncDeletionsLocked(const FileTodoRepository &repository)
{
    UuidSet deleted = FileTodoRepository::snapshotDeletionsLocked(repository.filePath(), repository.fileSystem());
    deleted.merge(LocalSyncPeerState::deletedIDs(repository.fileSystem()));
    return deleted;
}

} // namespace

Outcome undo(const FileTodoRepository &repository, const TodoChangeJournal::Entry &entry, Instant now)
{
    Outcome outcome;
    outcome.after = repository.update([&](TodoState &state) {
        outcome.before = state.items;
        const UuidSet deleted = syncDeletionsLocked(repository);
        TodoChangeReversal::Result result = TodoChangeReversal::reverted(
            entry, state.items, now, [&deleted](const QUuid &id) { return deleted.contains(id); });
        outcome.renewedIDs = std::move(result.renewedIDs);
        state = TodoState(result.items);
    });
    return outcome;
}

} // namespace TodoChangeUndo
