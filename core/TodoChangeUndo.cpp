#include "TodoChangeUndo.h"

#include "LocalSyncPeerState.h"
#include "LocalSyncSnapshotStore.h"
#include "UuidHash.h"

namespace TodoChangeUndo {

namespace {

// The ids a sync carries a deletion of: a todo brought back under one of
// them would be deleted again by the next sync.
UuidSet syncDeletions(const FileTodoRepository &repository)
{
    UuidSet deleted;
    const auto collect = [&deleted](const LocalSyncDocument &document) {
        for (const LocalSyncTombstone &tombstone : document.tombstones)
            deleted.insert(tombstone.id);
    };
    const LocalSyncSnapshotStore snapshots(repository.fileURL(), repository.fileSystem());
    if (const std::optional<QByteArray> bytes = repository.fileSystem().readIfExists(snapshots.currentPath()))
        collect(LocalSyncSnapshotStore::decodedSnapshot(*bytes).document);
    if (const std::optional<LocalSyncPeerState> peer = LocalSyncPeerState::load(LocalSyncPeerState::defaultPath());
        peer && peer->lastDocument)
        collect(*peer->lastDocument);
    return deleted;
}

} // namespace

Outcome undo(const FileTodoRepository &repository, const TodoChangeJournal::Entry &entry, Instant now)
{
    Outcome outcome;
    outcome.after = repository.update([&](TodoState &state) {
        outcome.before = state.items;
        const UuidSet deleted = syncDeletions(repository);
        TodoChangeReversal::Result result = TodoChangeReversal::reverted(
            entry, state.items, now, [&deleted](const QUuid &id) { return deleted.contains(id); });
        outcome.renewedIDs = std::move(result.renewedIDs);
        state = TodoState(result.items);
    });
    return outcome;
}

} // namespace TodoChangeUndo
