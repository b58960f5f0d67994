#pragma once

#include "Instant.h"
#include "TodoItem.h"

#include <QList>

#include <optional>

// The place for a widget's snapshot of the todo list. This system keeps no
// snapshot: every operation is inert, so load() never finds one. Callers
// that choose a source of todos treat "no snapshot" as "not available".
// Stateless; any thread.
namespace WidgetTodoSnapshotStore {

struct Snapshot {
    Instant savedAt = 0;
    QList<TodoItem> items;

    friend bool operator==(const Snapshot &, const Snapshot &) = default;
};

// No effect.
void save(const QList<TodoItem> &items, Instant savedAt);
// Always none.
std::optional<Snapshot> load();
// No effect. (`delete` is a keyword in C++.)
void deleteSnapshot();

} // namespace WidgetTodoSnapshotStore
