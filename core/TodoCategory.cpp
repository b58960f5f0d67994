#include "TodoCategory.h"

#include "TodoFieldLimits.h"

#include <initializer_list>
#include <utility>

QString rawValue(TodoCategory category)
{
    switch (category) {
    case TodoCategory::urgent: return QStringLiteral("urgent");
    case TodoCategory::general: return QStringLiteral("general");
    case TodoCategory::life: return QStringLiteral("life");
    case TodoCategory::today: return QStringLiteral("today");
    }
    // Reached only for a value outside the four enumerators, such as one cast from an out-of-range
    // integer; such a value is stored as "general".
    return QStringLiteral("general");
}

QString label(TodoCategory category)
{
    switch (category) {
    case TodoCategory::urgent: return QStringLiteral("긴급");
    case TodoCategory::general: return QStringLiteral("기본");
    case TodoCategory::life: return QStringLiteral("생활");
    case TodoCategory::today: return QStringLiteral("오늘");
    }
    // Reached under the same condition as in rawValue, and labelled as general.
    return QStringLiteral("기본");
}

std::optional<TodoCategory> todoCategoryFromRawValue(QAnyStringView raw)
{
    // Compares case-sensitively against each key from rawValue, so "urgent" gives urgent while
    // "Urgent" gives nullopt.
    for (TodoCategory category : allTodoCategories) {
        if (QAnyStringView::equal(rawValue(category), raw))
            return category;
    }
    return std::nullopt;
}

TodoCategory todoCategoryFromStoredValue(const std::optional<QString> &stored)
{
    if (!stored)
        return TodoCategory::general;
    // Lower-casing lets "URGENT" match "urgent"; the Korean words have no case and must match
    // exactly.
    const QString word = TodoFieldLimits::trimmed(*stored).toLower();
    static const std::initializer_list<std::pair<const char16_t *, TodoCategory>> synonyms{
        {u"urgent", TodoCategory::urgent}, {u"긴급", TodoCategory::urgent}, {u"급함", TodoCategory::urgent},
        {u"general", TodoCategory::general}, {u"basic", TodoCategory::general}, {u"기본", TodoCategory::general},
        {u"일반", TodoCategory::general}, {u"원고", TodoCategory::general}, {u"글", TodoCategory::general},
        {u"집필", TodoCategory::general}, {u"writing", TodoCategory::general},
        {u"life", TodoCategory::life}, {u"생활", TodoCategory::life}, {u"건강", TodoCategory::life},
        {u"몸", TodoCategory::life}, {u"식사", TodoCategory::life},
        {u"today", TodoCategory::today}, {u"오늘", TodoCategory::today},
        {u"집", TodoCategory::life}, {u"가사", TodoCategory::life}, {u"청소", TodoCategory::life},
        {u"home", TodoCategory::life},
    };
    // A linear scan where the first match wins. An empty or unknown word matches nothing and falls
    // through to general.
    for (const auto &[synonym, category] : synonyms) {
        if (word == QStringView(synonym))
            return category;
    }
    return TodoCategory::general;
}
