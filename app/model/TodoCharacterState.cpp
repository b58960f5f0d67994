#include "model/TodoCharacterState.h"

QString rawValue(TodoCharacterState state)
{
    switch (state) {
    case TodoCharacterState::normal: return QStringLiteral("normal");
    case TodoCharacterState::busy: return QStringLiteral("busy");
    case TodoCharacterState::done: return QStringLiteral("done");
    }
    return QStringLiteral("normal");
}

QString label(TodoCharacterState state)
{
    switch (state) {
    case TodoCharacterState::normal: return QStringLiteral("보통");
    case TodoCharacterState::busy: return QStringLiteral("바쁨");
    case TodoCharacterState::done: return QStringLiteral("완료");
    }
    return QStringLiteral("보통");
}

QString pictureName(TodoCharacterState state)
{
    switch (state) {
    case TodoCharacterState::normal: return QStringLiteral("character");
    case TodoCharacterState::busy: return QStringLiteral("character-busy");
    case TodoCharacterState::done: return QStringLiteral("character-done");
    }
    return QStringLiteral("character");
}

std::optional<TodoCharacterState> todoCharacterStateFromRawValue(const QString &raw)
{
    for (TodoCharacterState state : allTodoCharacterStates) {
        if (rawValue(state) == raw)
            return state;
    }
    return std::nullopt;
}
