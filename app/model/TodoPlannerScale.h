#pragma once

#include <QString>

#include <array>
#include <optional>

// How large the planner panel is drawn: its sizes are multiplied by value().
enum class TodoPlannerScale { full, compact };

inline constexpr std::array<TodoPlannerScale, 2> allTodoPlannerScales{TodoPlannerScale::full,
                                                                      TodoPlannerScale::compact};

// 1.0 or 0.8.
double value(TodoPlannerScale scale);
// The value as a whole percentage: "100%", "80%".
QString label(TodoPlannerScale scale);
// `full` for exactly 1.0, `compact` for exactly 0.8, none otherwise.
std::optional<TodoPlannerScale> todoPlannerScaleFromValue(double value);
