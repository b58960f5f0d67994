#include "TodoTestSupport.h"
#include "week/TrayWeekDotTone.h"

#include <gtest/gtest.h>

// The dot colour of a todo in the week popover: stored, or derived from the id.
namespace {

// The tone the id gives: Unicode scalars of the upper-case string summed modulo 4.
TrayWeekDotTone derived(const QUuid &id)
{
    int sum = 0;
    for (QChar c : id.toString(QUuid::WithoutBraces).toUpper())
        sum += c.unicode();
    return allTrayWeekDotTones[sum % 4];
}

TEST(TrayWeekDotToneTest, StoredRawValueWins)
{
    // Given each of the four raw values stored as a string, that tone is used whatever the id.
    for (TrayWeekDotTone tone : allTrayWeekDotTones) {
        TodoItem item = makeTodoWithID("00000000-0000-0000-0000-000000000000", QStringLiteral("a"));
        item.extraFields.insert(QStringLiteral("menuBarDotTone"), TodoJSONValue(TrayWeekDotTones::rawValue(tone)));
        EXPECT_EQ(TrayWeekDotTones::resolved(item), tone);
    }
}

TEST(TrayWeekDotToneTest, MissingWrongTypeOrUnknownValueFallsBackToTheId)
{
    // Given no stored tone, a number, an unknown string or a differently cased one, the id decides.
    const char *ids[] = {"6F1C2A7E-0C35-4C1F-9E4A-3B8D2F61A0C9", "00000000-0000-0000-0000-000000000000",
                         "ffffffff-ffff-ffff-ffff-ffffffffffff", "12345678-9ABC-DEF0-1234-56789ABCDEF0"};
    const std::optional<TodoJSONValue> stored[] = {std::nullopt, TodoJSONValue(2.0), TodoJSONValue("teal"),
                                                   TodoJSONValue("Sky"), TodoJSONValue(TodoJSONValue::Object{})};
    for (const char *id : ids) {
        for (const std::optional<TodoJSONValue> &value : stored) {
            TodoItem item = makeTodoWithID(id, QStringLiteral("a"));
            if (value)
                item.extraFields.insert(QStringLiteral("menuBarDotTone"), *value);
            EXPECT_EQ(TrayWeekDotTones::resolved(item), derived(item.id)) << id;
        }
    }
}

TEST(TrayWeekDotToneTest, DerivedToneIsStableAndKnown)
{
    // Given fixed ids, the derived tone is the same on every call, and the worked example gives the expected index.
    const TodoItem zeros = makeTodoWithID("00000000-0000-0000-0000-000000000000", QStringLiteral("a"));
    // 32 × "0" (48) + 4 × "-" (45) = 1716, and 1716 mod 4 = 0.
    EXPECT_EQ(TrayWeekDotTones::resolved(zeros), TrayWeekDotTone::sky);
    const TodoItem fs = makeTodoWithID("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", QStringLiteral("a"));
    // 32 × "F" (70) + 180 = 2420, mod 4 = 0; one "E" instead of an "F" gives 3.
    EXPECT_EQ(TrayWeekDotTones::resolved(fs), TrayWeekDotTone::sky);
    const TodoItem oneE = makeTodoWithID("EFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", QStringLiteral("a"));
    EXPECT_EQ(TrayWeekDotTones::resolved(oneE), TrayWeekDotTone::purple);
    for (int run = 0; run < 3; ++run)
        EXPECT_EQ(TrayWeekDotTones::resolved(oneE), TrayWeekDotTone::purple);
}

TEST(TrayWeekDotToneTest, RawValuesRoundTripAndStoringReplacesTheOldValue)
{
    // Given each tone, its raw value reads back; storing a tone replaces what was there.
    for (TrayWeekDotTone tone : allTrayWeekDotTones)
        EXPECT_EQ(TrayWeekDotTones::fromRawValue(TrayWeekDotTones::rawValue(tone)), tone);
    EXPECT_EQ(TrayWeekDotTones::fromRawValue(QStringLiteral("PINK")), std::nullopt);
    TodoItem item = makeTodo(QStringLiteral("a"));
    item.extraFields.insert(QStringLiteral("menuBarDotTone"), TodoJSONValue(1.0));
    const TodoItem stored = TrayWeekDotTones::withTone(item, TrayWeekDotTone::mint);
    EXPECT_EQ(stored.extraFields.value(QStringLiteral("menuBarDotTone")), TodoJSONValue("mint"));
    EXPECT_EQ(TrayWeekDotTones::resolved(stored), TrayWeekDotTone::mint);
}

} // namespace
