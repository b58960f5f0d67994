#pragma once

#include <QAnyStringView>
#include <QString>

#include <array>
#include <optional>

// How important a todo is; higher rank is more important.
enum class TodoPriority { low, normal, high, critical };

inline constexpr std::array<TodoPriority, 4> allTodoPriorities{
    TodoPriority::low, TodoPriority::normal, TodoPriority::high, TodoPriority::critical};

QString rawValue(TodoPriority priority);
int rank(TodoPriority priority);
QString label(TodoPriority priority);
// Exact raw value only.
std::optional<TodoPriority> todoPriorityFromRawValue(QAnyStringView raw);
