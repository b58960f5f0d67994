#pragma once

#include "TodoItem.h"

#include <QList>

// For a sync client: whether the server's reply to a push may become the
// client's new baseline.
namespace LocalSyncReplicaCommitBoundary {

// True when the local list is still exactly the one that was pushed (same
// length, equal items in the same order).
bool mayAdvanceAcceptedBaseline(const QList<TodoItem> &originalLocalItems, const QList<TodoItem> &currentLocalItems);

} // namespace LocalSyncReplicaCommitBoundary
