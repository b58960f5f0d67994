#pragma once

#include "TodoItem.h"

#include <QList>

#include <optional>

// Which list of todos a cloud sync starts from. Pure.
namespace TodoActivationDataBoundary {

// The repository's items when they were read, else the widget snapshot's
// when there is one, else the items in memory.
QList<TodoItem> itemsBeforeCloudSync(const QList<TodoItem> &inMemoryItems,
                                     const std::optional<QList<TodoItem>> &repositoryItems,
                                     const std::optional<QList<TodoItem>> &widgetSnapshotItems);

} // namespace TodoActivationDataBoundary
