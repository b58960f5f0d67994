#pragma once

#include <QAnyStringView>
#include <QString>

#include <array>
#include <optional>

enum class TodoCategory { urgent, general, life, today };

inline constexpr std::array<TodoCategory, 4> allTodoCategories{
    TodoCategory::urgent, TodoCategory::general, TodoCategory::life, TodoCategory::today};

QString rawValue(TodoCategory category);
QString label(TodoCategory category);
// Exact raw value only.
std::optional<TodoCategory> todoCategoryFromRawValue(QAnyStringView raw);
// Lenient reading of any stored text (older files used Korean words and
// synonyms); never fails, unknown text is `general`.
TodoCategory todoCategoryFromStoredValue(const std::optional<QString> &stored);
