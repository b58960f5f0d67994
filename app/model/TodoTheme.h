#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <optional>

// The colour theme; `blossom` is the default.
enum class TodoTheme { blossom, sky, night };

inline constexpr std::array<TodoTheme, 3> allTodoThemes{TodoTheme::blossom, TodoTheme::sky, TodoTheme::night};

QString rawValue(TodoTheme theme);
// The settings screen's label: "핑크", "파랑", "나이트".
QString label(TodoTheme theme);
// The accent of the speech bubble's emphasis and of the planner screens.
QColor accentColor(TodoTheme theme);
// Exact raw value only.
std::optional<TodoTheme> todoThemeFromRawValue(const QString &raw);
