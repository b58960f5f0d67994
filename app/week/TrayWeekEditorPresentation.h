#pragma once

#include "TodoItem.h"

#include <QDate>

// What the week popover's editor sheet edits: a todo prepared for a day
// (`isNew`, stored with insert) or an existing one (stored with replace).
struct TrayWeekEditorPresentation {
    TodoItem item;
    // The column's day for a new todo; the todo's day (or today) otherwise.
    QDate date;
    bool isNew = false;
};
