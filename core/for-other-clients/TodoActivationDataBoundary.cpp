#include "TodoActivationDataBoundary.h"

namespace TodoActivationDataBoundary {

QList<TodoItem> itemsBeforeCloudSync(const QList<TodoItem> &inMemoryItems,
                                     const std::optional<QList<TodoItem>> &repositoryItems,
                                     const std::optional<QList<TodoItem>> &widgetSnapshotItems)
{
    return repositoryItems.value_or(widgetSnapshotItems.value_or(inMemoryItems));
}

} // namespace TodoActivationDataBoundary
