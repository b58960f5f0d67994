#pragma once

#include "TodoItem.h"
#include "planner/PlannerSection.h"

#include <QDate>

#include <functional>

class PlannerFocusedDate;
class QWidget;
class TodoAppearanceStore;
class TodoStore;

// What a section's screen is given by the panel. Screens observe the stores
// and the focused date and call the store's operations themselves.
struct PlannerScreenContext {
    TodoStore &store;
    TodoAppearanceStore &appearance;
    // The day shown by the day, week and month screens (`selectedDate`,
    // `selectedMonth`).
    PlannerFocusedDate &focusedDate;
    // Opens the panel's editor on a todo.
    std::function<void(const TodoItem &)> onEdit;
    // Opens the panel's editor on a new todo for a day (presentNewTask).
    std::function<void(QDate)> onAdd;
};

// The screen of one section, made when the section is first shown and kept
// while the panel lives. The one place where a section meets its screen.
QWidget *makePlannerScreen(PlannerSection section, const PlannerScreenContext &context, QWidget *parent);
