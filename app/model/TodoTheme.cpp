#include "model/TodoTheme.h"

QString rawValue(TodoTheme theme)
{
    switch (theme) {
    case TodoTheme::blossom: return QStringLiteral("blossom");
    case TodoTheme::sky: return QStringLiteral("sky");
    case TodoTheme::night: return QStringLiteral("night");
    }
    return QStringLiteral("blossom");
}

QString label(TodoTheme theme)
{
    switch (theme) {
    case TodoTheme::blossom: return QStringLiteral("핑크");
    case TodoTheme::sky: return QStringLiteral("파랑");
    case TodoTheme::night: return QStringLiteral("나이트");
    }
    return QStringLiteral("핑크");
}

QColor accentColor(TodoTheme theme)
{
    switch (theme) {
    case TodoTheme::blossom: return QColor::fromRgbF(0.94f, 0.45f, 0.63f);
    case TodoTheme::sky: return QColor::fromRgbF(0.30f, 0.64f, 0.91f);
    case TodoTheme::night: return QColor::fromRgbF(0.48f, 0.65f, 1.0f);
    }
    return QColor::fromRgbF(0.94f, 0.45f, 0.63f);
}

std::optional<TodoTheme> todoThemeFromRawValue(const QString &raw)
{
    for (TodoTheme theme : allTodoThemes) {
        if (rawValue(theme) == raw)
            return theme;
    }
    return std::nullopt;
}
