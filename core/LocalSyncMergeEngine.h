#pragma once

#include "LocalSyncDocument.h"
#include "LocalSyncPushRequest.h"

#include <QList>

#include <optional>

// Pure functions that fold item and tombstone lists into one normalised
// document: per id the newest updatedAt wins, an exact tie goes to the
// version whose LocalSyncCodec bytes are greater, a tombstone always removes
// its item, and tombstones are never pruned. No state, no I/O, no clock;
// safe on any thread. Linear in items and tombstones plus one sort.
//
// Every returned document has protocolVersion 3, the revision and server
// identifier passed in, unique item ids, unique tombstone ids, no item with a
// tombstone's id, and tombstones sorted by deletedAt, then by the id's
// upper-case UUID text. Instants are ordered totally (NaN patterns sort at
// the ends), so malformed dates from a peer cannot break the sort.
namespace LocalSyncMergeEngine {

// The common end of every merge. Items keep the order in which their ids
// first appear in primaryItems then secondaryItems; per id the tombstone
// with the greatest (deletedAt, deviceID) wins, whatever its group.
LocalSyncDocument normalizedDocument(quint64 revision, const QString &serverDeviceID,
                                     const QList<TodoItem> &primaryItems, const QList<TodoItem> &secondaryItems,
                                     const QList<QList<LocalSyncTombstone>> &tombstoneGroups);

// Folds the computer's own todo list into the committed document `remote`:
// ids in `baseline` but missing from `localItems` become tombstones dated
// `now` from `localDeviceID`; no baseline means no deletions. Throws
// LocalSyncMergeError from remote/baseline validation or for an invalid
// localDeviceID.
LocalSyncDocument reconcileReplica(const QList<TodoItem> &localItems, const std::optional<LocalSyncDocument> &baseline,
                                   const LocalSyncDocument &remote, const QString &localDeviceID, Instant now);

// Merges a phone's push into `current` (current's items first). baseRevision
// and deviceID play no part. Throws LocalSyncMergeError from validation of
// current, then of request.
LocalSyncDocument mergeExplicitPush(const LocalSyncDocument &current, const LocalSyncPushRequest &request);

// `document` at revision + 1 and protocol version 3. Throws
// LocalSyncMergeError::revisionExhausted at the largest revision.
LocalSyncDocument incrementingRevision(const LocalSyncDocument &document);

// Same server identifier, items and tombstones, in order; versions and
// revisions are not compared.
bool hasSameContent(const LocalSyncDocument &a, const LocalSyncDocument &b);

} // namespace LocalSyncMergeEngine
