#pragma once

#include "TodoItem.h"

#include <QDate>

// What an editor sheet edits, for the panel's task editor and the tray's
// week editor alike: a todo prepared to be added (`create`, saved with the
// store's insert) or one that exists (`edit`, saved with replace).
struct TodoEditorPresentation {
    enum class Mode { create, edit };

    Mode mode;
    TodoItem item;
    // The day the week's editor shows: the column's day for a new todo, the
    // todo's day (or today) for an existing one. The panel's editor shows the
    // todo's own.
    QDate date = {};
};
