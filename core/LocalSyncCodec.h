#pragma once

#include "LocalSyncDocument.h"
#include "LocalSyncPairRequest.h"
#include "LocalSyncPushRequest.h"
#include "LocalSyncReplicaSnapshot.h"
#include "LocalSyncTombstone.h"
#include "TodoDateCoding.h"
#include "TodoItem.h"

#include <QByteArray>

// The JSON coding of sync messages and snapshots: compact, object keys sorted
// at every level, so one value always gives the same bytes (the merge engine
// compares them to break ties). Items use the todo item coding with the sync
// date coding. Revisions are written as plain digits and read exactly over
// the whole unsigned 64-bit range. Pure functions, safe on any thread.
namespace LocalSyncCodec {

// Writes the instant's binary64 bit pattern as a decimal digit string; reads
// such a string (optional "+"), else a JSON number of seconds since 1970,
// else throws TodoCodingError("Unsupported local-sync date format"), as it
// does for an instant that is no date (InstantClock::isRepresentable).
const TodoDateCoding &dateCoding();

QByteArray encode(const LocalSyncDocument &document);
QByteArray encode(const LocalSyncPushRequest &request);
QByteArray encode(const LocalSyncReplicaSnapshot &snapshot);
QByteArray encode(const LocalSyncTombstone &tombstone);
QByteArray encode(const TodoItem &item);

// Every key of the sync records is required; unknown keys are ignored. Throws
// TodoCodingError for malformed JSON, a missing key, a wrong type (null
// included), a bad UUID or an unreadable date. Does not validate().
template <typename T>
T decode(const QByteArray &json) = delete;
template <> LocalSyncDocument decode<LocalSyncDocument>(const QByteArray &json);
template <> LocalSyncPairRequest decode<LocalSyncPairRequest>(const QByteArray &json);
template <> LocalSyncPushRequest decode<LocalSyncPushRequest>(const QByteArray &json);
template <> LocalSyncReplicaSnapshot decode<LocalSyncReplicaSnapshot>(const QByteArray &json);
template <> LocalSyncTombstone decode<LocalSyncTombstone>(const QByteArray &json);
template <> TodoItem decode<TodoItem>(const QByteArray &json);

} // namespace LocalSyncCodec
