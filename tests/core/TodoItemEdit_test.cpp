#include "TodoItemEdit.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr Instant now = 900'000'000;

TodoJSONValue text(const char *value)
{
    return TodoJSONValue(QString::fromUtf8(value));
}

// The todo an editor opened on, with a note and two extra keys.
TodoItem opened()
{
    TodoItem item = makeTodo(QStringLiteral("장보기"));
    item.notes = QStringLiteral("우유");
    item.extraFields.insert(QStringLiteral("menuBarDotTone"), text("sky"));
    item.extraFields.insert(QStringLiteral("icalProperties"), text("LOCATION:시장"));
    return item;
}

struct EditCase {
    const char *name;
    // What the person changed in the editor.
    std::function<void(TodoItem &)> person;
    // What another program changed while the editor was open.
    std::function<void(TodoItem &)> others;
    // The todo expected from applying the edit, from the opened one.
    std::function<void(TodoItem &)> expected;
};

class TodoItemEditTest : public ::testing::TestWithParam<EditCase>
{
};

TEST_P(TodoItemEditTest, TakesWhatThePersonChangedOntoTheTodoAsItIsNow)
{
    // Given an editor on a todo that another program changed meanwhile, saving applies only the person's changes.
    const EditCase &row = GetParam();
    const TodoItem original = opened();
    const TodoItem current = editedTodo(original, 500.0, row.others);
    TodoItem edited = original;
    row.person(edited);

    TodoItem expected = original;
    row.expected(expected);
    expected.updatedAt = now;
    EXPECT_EQ(TodoItemEdit::appliedOnto(original, edited, current, now), expected.normalizedForStorage());
}

INSTANTIATE_TEST_SUITE_P(
    Fields, TodoItemEditTest,
    ::testing::Values(
        EditCase{"PriorityHereNotesElsewhere",
                 [](TodoItem &t) { t.priority = TodoPriority::high; },
                 [](TodoItem &t) { t.notes = QStringLiteral("예약 번호 1234"); },
                 [](TodoItem &t) {
                     t.priority = TodoPriority::high;
                     t.notes = QStringLiteral("예약 번호 1234");
                 }},
        EditCase{"BothChangedTheNotesTheEditIsLater",
                 [](TodoItem &t) { t.notes = QStringLiteral("내 메모"); },
                 [](TodoItem &t) { t.notes = QStringLiteral("남의 메모"); },
                 [](TodoItem &t) { t.notes = QStringLiteral("내 메모"); }},
        EditCase{"CompletedElsewhereTitleHere",
                 [](TodoItem &t) { t.title = QStringLiteral("시장 보기"); },
                 [](TodoItem &t) { t.isCompleted = true; },
                 [](TodoItem &t) {
                     t.title = QStringLiteral("시장 보기");
                     t.isCompleted = true;
                 }},
        EditCase{"ToneHereOtherExtraKeyElsewhere",
                 [](TodoItem &t) { t.extraFields.insert(QStringLiteral("menuBarDotTone"), text("pink")); },
                 [](TodoItem &t) { t.extraFields.insert(QStringLiteral("icalProperties"), text("LOCATION:마트")); },
                 [](TodoItem &t) {
                     t.extraFields.insert(QStringLiteral("menuBarDotTone"), text("pink"));
                     t.extraFields.insert(QStringLiteral("icalProperties"), text("LOCATION:마트"));
                 }},
        EditCase{"KeyRemovedHereKeyAddedElsewhere",
                 [](TodoItem &t) { t.extraFields.remove(QStringLiteral("menuBarDotTone")); },
                 [](TodoItem &t) { t.extraFields.insert(QStringLiteral("reminder"), text("-PT10M")); },
                 [](TodoItem &t) {
                     t.extraFields.remove(QStringLiteral("menuBarDotTone"));
                     t.extraFields.insert(QStringLiteral("reminder"), text("-PT10M"));
                 }},
        EditCase{"NothingChangedHereKeepsTheirs",
                 [](TodoItem &) {},
                 [](TodoItem &t) {
                     t.scheduledDate = QStringLiteral("2026-12-17");
                     t.startMinute = 1170;
                 },
                 [](TodoItem &t) {
                     t.scheduledDate = QStringLiteral("2026-12-17");
                     t.startMinute = 1170;
                 }}),
    [](const ::testing::TestParamInfo<EditCase> &info) { return std::string(info.param.name); });

TEST(TodoItemEditChangeTest, AnEditThatChangesNothingIsNoChange)
{
    // Given an editor saved as it opened, there is nothing to apply; a new updatedAt alone is no change either.
    const TodoItem original = opened();
    TodoItem stamped = original;
    stamped.updatedAt = now;
    EXPECT_FALSE(TodoItemEdit::changesAnything(original, original));
    EXPECT_FALSE(TodoItemEdit::changesAnything(original, stamped));
    TodoItem renamed = original;
    renamed.title = QStringLiteral("시장");
    EXPECT_TRUE(TodoItemEdit::changesAnything(original, renamed));
}

TEST(TodoItemEditChangeTest, AChangeFromAClockAheadWinsAConflictAsInTheFilesMerge)
{
    // Given a phone whose clock is ahead changed the notes too, its later stamp wins that field; the person's other field stays.
    const TodoItem original = opened();
    const TodoItem current = editedTodo(original, now + 3600, [](TodoItem &t) { t.notes = QStringLiteral("휴대폰"); });
    TodoItem edited = original;
    edited.notes = QStringLiteral("데스크톱");
    edited.priority = TodoPriority::critical;
    const TodoItem merged = TodoItemEdit::appliedOnto(original, edited, current, now);
    EXPECT_EQ(merged.notes, QStringLiteral("휴대폰"));
    EXPECT_EQ(merged.priority, TodoPriority::critical);
    EXPECT_EQ(merged.updatedAt, now + 3600);
}

} // namespace
