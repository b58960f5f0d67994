#pragma once

#include "Instant.h"
#include "TodoItem.h"

#include <QList>
#include <QUuid>

// How a sync with a calendar server (CalDAV) brings the todo file and the
// server's task list together, as pure functions. Each todo merges three
// ways against `base`, the version both sides last agreed on, with the todo
// file's own merge (FileTodoRepository::rebasedItems): edits of different
// fields on the two sides both stay, and the same field changed on both keeps
// the side with the later updatedAt (the server's on a tie). A deletion on
// either side wins over an edit on the other, as a phone-sync deletion does,
// so no side brings back what another deleted and then loses it again.
namespace CalDAVMerge {

// The server's todo as read (`read`) against `base`, the version both sides
// last agreed on: `base` itself when only what a reading stamps differs
// (createdAt, updatedAt); otherwise the read todo with base's createdAt and,
// when another program changed it without a later updatedAt (it kept ours or
// has none), stamped as changed at `now`, so the change counts as the newer.
TodoItem remoteVersion(const TodoItem *base, TodoItem read, Instant now);

// The todo file's list after taking in the server's changes since `base`:
// what `local` changed stays, in local's order; todos new on the server
// follow in the server's order.
QList<TodoItem> merged(const QList<TodoItem> &base, const QList<TodoItem> &remote, const QList<TodoItem> &local);

// What makes the server hold `merged`: the todos to write (new there, or
// different from `remote`'s version) and the ids to delete, in list order.
struct Pushes {
    QList<TodoItem> writes;
    QList<QUuid> deletions;
};
Pushes pushes(const QList<TodoItem> &merged, const QList<TodoItem> &remote);

// Whether two lists hold the same todos, whatever their order.
bool sameTodos(const QList<TodoItem> &a, const QList<TodoItem> &b);

} // namespace CalDAVMerge
