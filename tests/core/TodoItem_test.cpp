#include "TodoCategory.h"
#include "TodoFieldLimits.h"
#include "TodoItem.h"
#include "TodoPriority.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Repeats a UTF-8 unit, which may be more than one UTF-16 unit, count times.
QString repeated(const char *unit, int count)
{
    return QString::fromUtf8(unit).repeated(count);
}

TEST(TodoFieldLimitsTest, LimitsCountUTF16UnitsAndNeverSplitACharacter)
{
    struct Row {
        const char *name;
        QString text;
        qsizetype limit;
        qsizetype expectedLength;
    };
    const QString emojiAtEnd = repeated("a", 299) + QString::fromUtf8("😀"); // 301 units, emoji on 300–301
    const QString combining = repeated("a", 4) + QString::fromUtf8("e\u0301");   // é as e + combining acute
    // Traces: 299 'a' plus an emoji is 301 units, and a cut at 300 would split the pair, so the
    // emoji goes whole and 299 remain. Four 'a' plus 'e' and a combining accent is 6 units, and a
    // limit of 5 drops the e and its accent, leaving 4. Two flags take 4 units each, so a limit of
    // 6 keeps one. When the first character alone is too long, it is cut between code points,
    // backing off a surrogate pair: 1 + 3 + 2 units leaves 4.
    const Row rows[] = {
        {"short text is unchanged", QStringLiteral("abc"), 5, 3},
        {"exactly the limit is unchanged", repeated("a", 300), 300, 300},
        {"ASCII cut at the limit", repeated("a", 301), 300, 300},
        {"surrogate pair across the limit is dropped whole", emojiAtEnd, 300, 299},
        {"combining sequence across the limit is dropped whole", combining, 5, 4},
        {"Hangul syllables count one unit each", repeated("가", 10), 7, 7},
        {"flag of two regional indicators is one character", QString::fromUtf8("🇰🇷🇰🇷"), 6, 4},
        // A first character longer than the limit is cut between its code
        // points rather than leave nothing.
        {"one character over the whole limit", QStringLiteral("e") + QString(400, QChar(0x0301)), 300, 300},
        {"one character over the limit, a pair at the cut",
         QStringLiteral("e") + QString(3, QChar(0x0301)) + QString::fromUcs4(U"\U0001D167\U0001D167"), 5, 4},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString limited = TodoFieldLimits::limited(row.text, row.limit);
        EXPECT_EQ(limited.size(), row.expectedLength);
        // The result must always be a prefix of the input: limiting only cuts and never rewrites.
        EXPECT_TRUE(row.text.startsWith(limited));
    }
    // An absent optional stays absent instead of becoming an empty string.
    EXPECT_EQ(TodoFieldLimits::limited(std::optional<QString>(), 3), std::nullopt);
}

TEST(TodoFieldLimitsTest, ATitleCutAtTheLimitIsTrimmedAgainSoNormalisingTwiceChangesNothing)
{
    struct Row {
        const char *name;
        QString text;
        QString expected;
    };
    // Cutting 299 'a' plus " b" at 300 leaves a trailing space, which is trimmed again. Line
    // breaks and U+3000 also count as blanks. Leading blanks are trimmed before the cut, so 300
    // 'a' survive whole.
    const Row rows[] = {
        {"space where the cut falls", repeated("a", 299) + QStringLiteral(" b"), repeated("a", 299)},
        {"line breaks before the cut", repeated("a", 297) + QStringLiteral("\n\n\u3000bcd"), repeated("a", 297)},
        {"leading blanks count nothing", QStringLiteral("  ") + repeated("a", 300), repeated("a", 300)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString once = TodoFieldLimits::normalizedTitle(row.text);
        EXPECT_EQ(once, row.expected);
        // Normalising its own output must change nothing, so stored titles stay stable across
        // saves.
        EXPECT_EQ(TodoFieldLimits::normalizedTitle(once), once);
    }
}

TEST(TodoItemTest, InitializerNormalisesEveryField)
{
    // Title blanks, including U+3000, are trimmed. startMinute -5 becomes 0, duration 0 becomes
    // the minimum 5, project is cut to 120 units, notes to 2000, and negative failures to 0.
    // updatedAt takes createdAt. The extra keys "title" and "deletedAt" collide with reserved
    // names and are dropped, leaving only menuBarDotTone.
    const TodoItem item({
        .id = QUuid::createUuid(),
        .title = QStringLiteral(" \n\t 장보기 \u3000\n"),
        .createdAt = 42.5,
        .startMinute = -5,
        .durationMinutes = 0,
        .project = repeated("p", 121),
        .notes = repeated("n", 2001),
        .failedCount = -3,
        .extraFields = {{QStringLiteral("title"), TodoJSONValue(QStringLiteral("x"))},
                        {QStringLiteral("deletedAt"), TodoJSONValue(1.0)},
                        {QStringLiteral("menuBarDotTone"), TodoJSONValue(QStringLiteral("pink"))}},
    });
    EXPECT_EQ(item.title, QStringLiteral("장보기"));
    EXPECT_EQ(item.startMinute, 0);
    EXPECT_EQ(item.durationMinutes, 5);
    EXPECT_EQ(item.project->size(), 120);
    EXPECT_EQ(item.notes->size(), 2000);
    EXPECT_EQ(item.failedCount, 0);
    EXPECT_EQ(item.updatedAt, 42.5) << "updatedAt defaults to createdAt";
    ASSERT_EQ(item.extraFields.size(), 1);
    EXPECT_TRUE(item.extraFields.contains(QStringLiteral("menuBarDotTone")));
}

TEST(TodoItemTest, InitializerKeepsValuesThatNeedNoNormalising)
{
    // A startMinute of 2000 is clamped to 1439, an explicit updatedAt is kept, and an empty
    // project is not turned into an absent one.
    const TodoItem item({.title = QStringLiteral("   "), .startMinute = 2000, .project = QString(), .updatedAt = 7.0});
    EXPECT_EQ(item.title, QString()) << "an all-blank title becomes empty, which the record accepts";
    EXPECT_EQ(item.startMinute, 1439);
    ASSERT_TRUE(item.project.has_value()) << "an empty project stays present";
    EXPECT_TRUE(item.project->isEmpty());
    EXPECT_EQ(item.updatedAt, 7.0);
}

TEST(TodoItemTest, NormalizedForStorageReappliesOnlyTheStringRules)
{
    TodoItem item = makeTodo(QStringLiteral("x"));
    item.title = QStringLiteral("  padded  ");
    item.project = repeated("p", 130);
    // normalizedForStorage trims and limits the strings but leaves number fields as assigned, so
    // out-of-range numbers set after construction pass through.
    item.startMinute = 5000; // not a string rule: left as assigned
    const TodoItem normalized = item.normalizedForStorage();
    EXPECT_EQ(normalized.title, QStringLiteral("padded"));
    EXPECT_EQ(normalized.project->size(), 120);
    EXPECT_EQ(normalized.startMinute, 5000);
}

TEST(TodoItemTest, EqualityCoversEveryFieldIncludingExtras)
{
    const TodoItem a = makeTodo(QStringLiteral("a"));
    TodoItem b = a;
    EXPECT_EQ(a, b);
    b.extraFields.insert(QStringLiteral("k"), TodoJSONValue(1.0));
    EXPECT_NE(a, b);
    b = a;
    // nextafter gives the next representable double above updatedAt, the smallest possible change,
    // and even that makes the items differ.
    b.updatedAt = std::nextafter(a.updatedAt, 1e9);
    EXPECT_NE(a, b) << "instants compare exactly";
}

TEST(TodoItemTest, EveryItemEqualsItself)
{
    // A NaN anywhere once made an item unequal to itself, so a commit saw a
    // change on every try. Instants and numbers compare by bit pattern, as
    // they are written: -0 is not 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TodoItem item = makeTodo(QStringLiteral("a"));
    item.createdAt = nan;
    item.updatedAt = -nan;
    item.lastFailedAt = std::numeric_limits<double>::infinity();
    item.archivedAt = nan;
    item.extraFields.insert(QStringLiteral("n"), TodoJSONValue(TodoJSONValue::Array{nan}));
    const TodoItem copy = item;
    EXPECT_TRUE(item == item);
    EXPECT_TRUE(copy == item);
    // Bit-pattern comparison separates -0.0 from 0.0, both in instants and in numbers held in
    // extraFields.
    TodoItem zero = makeTodo(QStringLiteral("a")), negativeZero = zero;
    zero.updatedAt = 0.0;
    negativeZero.updatedAt = -0.0;
    EXPECT_NE(zero, negativeZero);
    negativeZero.updatedAt = 0.0;
    negativeZero.extraFields.insert(QStringLiteral("z"), TodoJSONValue(-0.0));
    zero.extraFields.insert(QStringLiteral("z"), TodoJSONValue(0.0));
    EXPECT_NE(zero, negativeZero);
}

TEST(TodoCategoryTest, StoredValuesAreReadLeniently)
{
    const std::pair<std::optional<QString>, TodoCategory> rows[] = {
        {QStringLiteral("  WRITING \n"), TodoCategory::general},
        {QStringLiteral("청소"), TodoCategory::life},
        {QStringLiteral("TODAY"), TodoCategory::today},
        {QStringLiteral("급함"), TodoCategory::urgent},
        {QStringLiteral("home"), TodoCategory::life},
        {QStringLiteral(""), TodoCategory::general},
        {std::nullopt, TodoCategory::general},
        {QStringLiteral("something else"), TodoCategory::general},
    };
    for (const auto &[stored, expected] : rows) {
        SCOPED_TRACE(stored.value_or(QStringLiteral("<absent>")).toStdString());
        EXPECT_EQ(todoCategoryFromStoredValue(stored), expected);
    }
    EXPECT_EQ(todoCategoryFromRawValue(QStringLiteral("Urgent")), std::nullopt) << "raw values match exactly";
}

TEST(TodoVocabularyTest, RawValuesLabelsAndRanks)
{
    QStringList priorities;
    for (TodoPriority priority : allTodoPriorities) {
        priorities.append(rawValue(priority) + u'/' + label(priority) + u'/' + QString::number(rank(priority)));
        EXPECT_EQ(todoPriorityFromRawValue(rawValue(priority)), priority);
    }
    // The iteration order of allTodoPriorities is low, normal, high, critical with ranks 0 to 3,
    // and each raw value parses back to its priority. "urgent" is a category word, not a priority.
    EXPECT_EQ(priorities.join(u' '), QStringLiteral("low/낮음/0 normal/보통/1 high/중요/2 critical/필수/3"));
    QStringList categories;
    for (TodoCategory category : allTodoCategories)
        categories.append(rawValue(category) + u'/' + label(category));
    EXPECT_EQ(categories.join(u' '), QStringLiteral("urgent/긴급 general/기본 life/생활 today/오늘"));
    EXPECT_EQ(todoPriorityFromRawValue(QStringLiteral("urgent")), std::nullopt);
}

TEST(TodoOriginTest, AnyWordIsKeptAndDiffersFromTheNamedOrigins)
{
    // An origin keeps any word as its raw value and is unequal to each named origin; migration's
    // raw value is the word "migration".
    const TodoOrigin origin{QStringLiteral("phone-shortcut")};
    EXPECT_EQ(origin.rawValue, QStringLiteral("phone-shortcut"));
    for (const TodoOrigin &named : {TodoOrigin::manual(), TodoOrigin::assistant(), TodoOrigin::migration()})
        EXPECT_NE(origin, named);
    EXPECT_EQ(TodoOrigin::migration().rawValue, QStringLiteral("migration"));
}

} // namespace
