#include "WidgetTodoSnapshotStore.h"

namespace WidgetTodoSnapshotStore {

void save(const QList<TodoItem> &, Instant) {}

std::optional<Snapshot> load()
{
    return std::nullopt;
}

void deleteSnapshot() {}

} // namespace WidgetTodoSnapshotStore
