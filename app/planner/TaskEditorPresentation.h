#pragma once

#include "TodoItem.h"

// What the panel's editor sheet shows: a prepared new todo (`create`, saved
// with the store's insert) or an existing one (`edit`, saved with replace).
struct TaskEditorPresentation {
    enum class Mode { create, edit };

    Mode mode;
    TodoItem item;

    // "일정 추가" or "할 일 편집".
    QString editorTitle() const
    {
        return mode == Mode::create ? QStringLiteral("일정 추가") : QStringLiteral("할 일 편집");
    }
};
