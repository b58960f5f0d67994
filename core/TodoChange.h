#pragma once

#include "TodoItem.h"
#include "TodoItemField.h"
#include "UuidHash.h"

#include <QList>
#include <QUuid>

#include <optional>

// What one change did to one todo: the todo as it was and as it became.
// `before` none: the change added it; `after` none: the change deleted it.
// `lostInConflict` marks a version that a sync merge dropped (a field both
// sides changed, or an edit that lost to a deletion): `before` holds the
// losing version and `after` what won, so undoing the change brings the
// losing values back.
struct TodoChange {
    QUuid id;
    std::optional<TodoItem> before;
    std::optional<TodoItem> after;
    bool lostInConflict = false;

    // The fields that differ between before and after, in the order of
    // TodoItemFields::all; empty for an addition or deletion.
    QList<TodoItemField> changedFields() const;
    // The title to show: after's, else before's.
    const QString &title() const;

    // What turned `before` into `after`, compared by id: every todo added,
    // deleted or different, in the order of `after` (then the deleted ones,
    // in the order of `before`). With `ids`, only those todos are compared,
    // which is what keeps recording cheap when the writer knows them.
    static QList<TodoChange> between(const QList<TodoItem> &before, const QList<TodoItem> &after);
    static QList<TodoChange> between(const QList<TodoItem> &before, const QList<TodoItem> &after, const UuidSet &ids);

    friend bool operator==(const TodoChange &, const TodoChange &) = default;
};
