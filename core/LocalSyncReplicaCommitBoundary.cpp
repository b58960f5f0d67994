/*
 * The reply to a push may become the baseline only when the local list is unchanged since it was
 * pushed. Any edit, even a reorder, keeps the old baseline.
 */
#include "LocalSyncReplicaCommitBoundary.h"

namespace LocalSyncReplicaCommitBoundary {

bool mayAdvanceAcceptedBaseline(const QList<TodoItem> &originalLocalItems, const QList<TodoItem> &currentLocalItems)
{
    return originalLocalItems == currentLocalItems;
}

} // namespace LocalSyncReplicaCommitBoundary
