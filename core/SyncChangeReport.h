#pragma once

#include "TodoChange.h"
#include "TodoItem.h"
#include "TodoItemField.h"
#include "UuidHash.h"

#include <QList>

#include <optional>

// What a sync did to the todos on each side and what its merges decided
// against, worked out from the lists a merge read and wrote: no display, no
// I/O. "Local" is this computer's todo file, "remote" the other side.
//
// A change counts when a todo appeared, disappeared or has another value in
// one of TodoItemFields::all (a new updatedAt alone is no change). A
// conflict is a change one side made that the merge's result does not hold:
// - changeLost: fields the side changed whose values gave way, to the other
//   side's change of the same field (a field-wise merge) or to the other
//   side's newer version of the whole todo (the sync protocol's merge);
// - editLostToDeletion: the side changed (or added) a todo the other side
//   deleted, and the todo is gone;
// - deletionLost: the side deleted a todo the merge kept.
class SyncChangeReport
{
public:
    enum class Side { local, remote };

    struct Change {
        enum class Kind { added, changed, deleted };

        std::optional<TodoItem> before;
        std::optional<TodoItem> after;

        Kind kind() const;
        // The changed fields; empty for an addition or a deletion.
        QList<TodoItemField> fields() const;
        // The todo as it is now, or as it was when deleted.
        const TodoItem &item() const;
    };

    struct Conflict {
        enum class Kind { changeLost, editLostToDeletion, deletionLost };

        Kind kind;
        Side loser;
        // The losing side's version; for deletionLost the todo as it was
        // before the deletion.
        TodoItem lost;
        // The merge's version; none when the todo is gone.
        std::optional<TodoItem> kept;
        // changeLost: the fields whose losing values are not kept;
        // editLostToDeletion: the fields the losing side had changed (empty
        // for a todo it added); deletionLost: empty.
        QList<TodoItemField> fields;

        friend bool operator==(const Conflict &, const Conflict &) = default;
    };

    const QList<Change> &changes(Side side) const { return side == Side::local ? m_local.changes : m_remote.changes; }
    const QList<Conflict> &conflicts() const { return m_conflicts; }
    bool isEmpty() const;

    // Adds what turned `before` into `after` on `side`. A todo that an
    // earlier step already changed keeps that step's `before`, so two steps
    // that cancel out leave nothing.
    void recordChanges(Side side, const QList<TodoItem> &before, const QList<TodoItem> &after);
    // Adds the conflicts of a merge of `local` and `remote`, each an edit of
    // `base`, that gave `merged`.
    void recordMerge(const QList<TodoItem> &base, const QList<TodoItem> &local, const QList<TodoItem> &remote,
                     const QList<TodoItem> &merged);
    // Adds the changes and conflicts of a later step (a push after a pull).
    void append(const SyncChangeReport &later);

    // The values this computer (the local side) lost, as changes whose
    // undoing brings them back (TodoChange::lostInConflict): for lost fields
    // the kept todo with the losing values as `before` and the kept todo as
    // `after`; for an edit lost to a deletion the edited todo as `before`
    // and none as `after`. What the other side lost is left out: undoing
    // it would take back a value this computer won with.
    // A lost deletion is left out: undoing it would delete a todo that the
    // other side is still editing. One change per todo.
    QList<TodoChange> lostValues() const;

private:
    struct SideChanges {
        QList<Change> changes;
        UuidMap<qsizetype> positions; // id → index in changes

        void record(const std::optional<TodoItem> &before, const std::optional<TodoItem> &after);
        void dropUnchanged();
    };

    SideChanges &side(Side side) { return side == Side::local ? m_local : m_remote; }

    SideChanges m_local;
    SideChanges m_remote;
    QList<Conflict> m_conflicts;
};
