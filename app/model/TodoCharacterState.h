#pragma once

#include <QString>

#include <array>
#include <optional>

// The character's pose; the user's pictures are kept one per pose.
enum class TodoCharacterState { normal, busy, done };

inline constexpr std::array<TodoCharacterState, 3> allTodoCharacterStates{
    TodoCharacterState::normal, TodoCharacterState::busy, TodoCharacterState::done};

QString rawValue(TodoCharacterState state);
// The settings screen's label: "보통", "바쁨", "완료".
QString label(TodoCharacterState state);
// "character", "character-busy", "character-done": the built-in picture's
// name and, with ".png", the user's picture file.
QString pictureName(TodoCharacterState state);
// Exact raw value only.
std::optional<TodoCharacterState> todoCharacterStateFromRawValue(const QString &raw);
