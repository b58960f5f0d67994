#include "TodoPriority.h"

QString rawValue(TodoPriority priority)
{
    switch (priority) {
    case TodoPriority::low: return QStringLiteral("low");
    case TodoPriority::normal: return QStringLiteral("normal");
    case TodoPriority::high: return QStringLiteral("high");
    case TodoPriority::critical: return QStringLiteral("critical");
    }
    return QStringLiteral("normal");
}

int rank(TodoPriority priority)
{
    return static_cast<int>(priority);
}

QString label(TodoPriority priority)
{
    switch (priority) {
    case TodoPriority::low: return QStringLiteral("낮음");
    case TodoPriority::normal: return QStringLiteral("보통");
    case TodoPriority::high: return QStringLiteral("중요");
    case TodoPriority::critical: return QStringLiteral("필수");
    }
    return QStringLiteral("보통");
}

std::optional<TodoPriority> todoPriorityFromRawValue(QAnyStringView raw)
{
    for (TodoPriority priority : allTodoPriorities) {
        if (QAnyStringView::equal(rawValue(priority), raw))
            return priority;
    }
    return std::nullopt;
}
