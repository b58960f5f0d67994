#include "TodoState.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// The instant the operations stamp; later than every fixture's updatedAt.
constexpr Instant now = 800'000'000;

// Three open todos and one completed, in that order.
TodoState sampleState()
{
    return TodoState({makeTodo(QStringLiteral("a")), makeTodo(QStringLiteral("b")), makeTodo(QStringLiteral("c")),
                      makeTodo(QStringLiteral("done"), 100.0, true)});
}

QUuid idOf(const TodoState &state, const char *title)
{
    for (const TodoItem &item : state.items) {
        if (item.title == QLatin1String(title))
            return item.id;
    }
    throw std::runtime_error("no such title");
}

TEST(TodoStateTest, InitializerKeepsTheNewestOfDuplicatesAtTheFirstPosition)
{
    TodoItem first = makeTodo(QStringLiteral("first"), 200.0);
    TodoItem older = first;
    older.title = QStringLiteral("older");
    older.updatedAt = 100.0;
    TodoItem tie = first;
    tie.title = QStringLiteral("tie");
    const TodoItem other = makeTodo(QStringLiteral("other"));

    EXPECT_EQ(titles(TodoState({first, other, older}).items), (QStringList{QStringLiteral("first"), QStringLiteral("other")}));
    EXPECT_EQ(titles(TodoState({first, other, tie}).items), (QStringList{QStringLiteral("tie"), QStringLiteral("other")}));
}

TEST(TodoStateTest, InitializerNormalisesAndPutsCompletedLast)
{
    TodoItem padded = makeTodo(QStringLiteral("x"));
    padded.title = QStringLiteral("  padded ");
    const TodoState state({makeTodo(QStringLiteral("done"), 1, true), padded, makeTodo(QStringLiteral("open"))});
    EXPECT_EQ(titles(state.items), (QStringList{QStringLiteral("padded"), QStringLiteral("open"), QStringLiteral("done")}));
}

TEST(TodoStateTest, AddTrimsRejectsBlankAndPlacesBeforeCompleted)
{
    TodoState state = sampleState();
    const TodoState before = state;
    EXPECT_FALSE(state.add(QStringLiteral(" \n "), TodoCategory::general, std::nullopt, std::nullopt, 30, TodoOrigin::manual(), now));
    EXPECT_EQ(state, before);

    const auto added = state.add(QString(400, u'x'), TodoCategory::life, QStringLiteral("2026-12-14"), 2000, 1,
                                 TodoOrigin::manual(), now);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->title.size(), 300);
    EXPECT_EQ(added->startMinute, 1439);
    EXPECT_EQ(added->durationMinutes, 5);
    EXPECT_EQ(added->priority, TodoPriority::normal);
    EXPECT_EQ(added->updatedAt, added->createdAt);
    EXPECT_EQ(added->createdAt, now);
    EXPECT_EQ(state.items.size(), 5);
    EXPECT_EQ(state.items[3].id, added->id) << "after the last open todo, before the completed one";
}

TEST(TodoStateTest, InsertRefusesDuplicateIDsAndEmptyTitles)
{
    TodoState state = sampleState();
    const TodoState before = state;
    TodoItem sameID = makeTodo(QStringLiteral("new title"));
    sameID.id = state.items[0].id;
    EXPECT_FALSE(state.insert(sameID));
    TodoItem blank = makeTodo(QStringLiteral("x"));
    blank.title = QStringLiteral("   ");
    EXPECT_FALSE(state.insert(blank));
    EXPECT_EQ(state, before);
}

TEST(TodoStateTest, CompletingAndReopeningMoveBetweenTheGroups)
{
    TodoState state = sampleState();
    state.setCompleted(idOf(state, "a"), true, now);
    EXPECT_EQ(titles(state.items), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("done")}));
    state.toggleCompleted(idOf(state, "done"), now);
    EXPECT_EQ(titles(state.items), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("done"), QStringLiteral("a")}));

    const Instant before = state.items[0].updatedAt;
    state.setCompleted(idOf(state, "b"), false, now);
    EXPECT_GT(state.items[0].updatedAt, before) << "setting the same value still refreshes updatedAt";
    EXPECT_EQ(state.items[0].updatedAt, now);
}

TEST(TodoStateTest, EditsChangeOnlyTheirFields)
{
    TodoState state = sampleState();
    const QUuid id = idOf(state, "b");
    const TodoState before = state;
    state.update(id, QStringLiteral("   "), now);
    EXPECT_EQ(state, before) << "an empty title is refused, updatedAt untouched";

    state.update(id, QStringLiteral(" renamed "), now);
    EXPECT_EQ(state.item(id)->title, QStringLiteral("renamed"));
    state.setSchedule(id, QStringLiteral("anything"), -10, 2, now);
    EXPECT_EQ(state.item(id)->scheduledDate, QStringLiteral("anything"));
    EXPECT_EQ(state.item(id)->startMinute, 0);
    EXPECT_EQ(state.item(id)->durationMinutes, 5);
    state.setCategory(id, TodoCategory::urgent, now);
    EXPECT_EQ(state.item(id)->category, TodoCategory::urgent);
    EXPECT_EQ(titles(state.items)[1], QStringLiteral("renamed")) << "edits keep the position";
}

TEST(TodoStateTest, EditSetsTheGivenFieldsAndStampsOnce)
{
    // Given each kind of edit in turn, the fields it names change, the rest stay, and updatedAt is stamped when it should be.
    struct Row {
        const char *name;
        TodoState::Edit edit;
        std::function<void(TodoItem &)> expected; // applied to the item before the edit
        bool stamps;
    };
    const Row rows[] = {
        {"title, trimmed", {.title = QStringLiteral(" 새 제목 ")}, [](TodoItem &i) { i.title = QStringLiteral("새 제목"); }, true},
        {"blank title refused", {.title = QStringLiteral("  ")}, [](TodoItem &) {}, false},
        {"day only keeps the start",
         {.scheduledDate = QStringLiteral("2031-03-14")},
         [](TodoItem &i) { i.scheduledDate = QStringLiteral("2031-03-14"); },
         true},
        {"start clamped, day cleared",
         {.scheduledDate = std::optional<QString>(), .startMinute = 5000},
         [](TodoItem &i) { i.scheduledDate.reset(); i.startMinute = 1439; },
         true},
        {"category", {.category = TodoCategory::urgent}, [](TodoItem &i) { i.category = TodoCategory::urgent; }, true},
        {"the same category still stamps", {.category = TodoCategory::general}, [](TodoItem &) {}, true},
        {"priority, deadline, project, notes, pin",
         {.priority = TodoPriority::critical,
          .deadlineDate = QStringLiteral("2031-04-01"),
          .project = QStringLiteral("집"),
          .notes = QStringLiteral("메모"),
          .isPinned = true},
         [](TodoItem &i) {
             i.priority = TodoPriority::critical;
             i.deadlineDate = QStringLiteral("2031-04-01");
             i.project = QStringLiteral("집");
             i.notes = QStringLiteral("메모");
             i.isPinned = true;
         },
         true},
        {"clearing fields that are already clear changes nothing",
         {.deadlineDate = std::optional<QString>(), .project = std::optional<QString>(), .isPinned = false},
         [](TodoItem &) {},
         false},
        {"nothing given", {}, [](TodoItem &) {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TodoState state = sampleState();
        const QUuid id = idOf(state, "b");
        TodoItem expected = *state.item(id);
        expected.startMinute = 600;
        state.replace(expected);
        row.expected(expected);
        if (row.stamps)
            expected.updatedAt = now;

        state.edit(id, row.edit, now);

        EXPECT_EQ(*state.item(id), expected);
        EXPECT_EQ(titles(state.items)[1], state.item(id)->title) << "an edit keeps the position";
    }
}

TEST(TodoStateTest, MarkFailedCountsAndStampsBothTimes)
{
    TodoState state = sampleState();
    const QUuid id = idOf(state, "a");
    state.markFailed(id, now);
    const Instant second = now + 60;
    state.markFailed(id, second);
    const TodoItem &item = *state.item(id);
    EXPECT_EQ(item.failedCount, 2);
    ASSERT_TRUE(item.lastFailedAt);
    EXPECT_EQ(*item.lastFailedAt, second);
    EXPECT_EQ(item.updatedAt, *item.lastFailedAt) << "one instant for both stamps";

    TodoItem saturated = *state.item(id);
    saturated.failedCount = std::numeric_limits<qint64>::max();
    state.replace(saturated);
    state.markFailed(id, second);
    EXPECT_EQ(state.item(id)->failedCount, std::numeric_limits<qint64>::max());
}

TEST(TodoStateTest, ReplaceKeepsTheGivenUpdatedAtAndRestoresOrder)
{
    TodoState state = sampleState();
    TodoItem changed = *state.item(idOf(state, "a"));
    changed.isCompleted = true;
    changed.updatedAt = 5.0;
    changed.title = QStringLiteral(" spaced ");
    state.replace(changed);
    EXPECT_EQ(titles(state.items), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("spaced"), QStringLiteral("done")}));
    EXPECT_EQ(state.item(changed.id)->updatedAt, 5.0);
}

TEST(TodoStateTest, MoveFollowsTheDestinationRule)
{
    struct Row {
        const char *name;
        const char *moving;
        qsizetype destination;
        QStringList expected;
    };
    const QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"), done = QStringLiteral("done");
    const Row rows[] = {
        {"first to 3 goes last among open", "a", 3, {b, c, a, done}},
        {"first to 1 stays", "a", 1, {a, b, c, done}},
        {"last open to a negative index becomes first", "c", -4, {c, a, b, done}},
        {"open past the completed group stays before it", "a", 4, {b, c, a, done}},
        {"completed cannot jump in front of open todos", "done", 0, {a, b, c, done}},
        {"far beyond the end is the end", "b", 99, {a, c, b, done}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TodoState state = sampleState();
        state.move(idOf(state, row.moving), row.destination);
        EXPECT_EQ(titles(state.items), row.expected);
    }
}

TEST(TodoStateTest, EditingAStateLeavesTheListItWasBuiltFromAlone)
{
    const QList<TodoItem> original = sampleState().items;
    const QList<TodoItem> copy = original; // shares storage with `original`
    TodoState state(copy);
    state.setCompleted(original[0].id, true, now);
    state.update(original[1].id, QStringLiteral("renamed"), now);
    state.markFailed(original[2].id, now);
    EXPECT_FALSE(copy[0].isCompleted);
    EXPECT_EQ(copy[1].title, QStringLiteral("b"));
    EXPECT_EQ(copy[2].failedCount, 0);
    EXPECT_EQ(copy, original);
}

TEST(TodoStateTest, UnknownIDsChangeNothing)
{
    const TodoState original = sampleState();
    TodoState state = original;
    const QUuid unknown = QUuid::createUuid();
    state.setCompleted(unknown, true, now);
    state.toggleCompleted(unknown, now);
    state.update(unknown, QStringLiteral("x"), now);
    state.setCategory(unknown, TodoCategory::life, now);
    state.setSchedule(unknown, std::nullopt, 1, 30, now);
    state.markFailed(unknown, now);
    state.edit(unknown, {.title = QStringLiteral("x"), .isPinned = true}, now);
    state.remove(unknown);
    state.move(unknown, 0);
    state.replace(makeTodo(QStringLiteral("stranger")));
    EXPECT_EQ(state, original);
}

TEST(TodoStateTest, CountsAndBubbleText)
{
    TodoState state = sampleState();
    EXPECT_EQ(state.activeCount(), 3);
    EXPECT_EQ(state.bubbleText(), QStringLiteral("할 일 3개 있어요"));
    TodoItem archived = *state.item(idOf(state, "a"));
    archived.archivedAt = 1.0;
    state.replace(archived);
    state.remove(idOf(state, "b"));
    state.setCompleted(idOf(state, "c"), true, now);
    EXPECT_EQ(state.activeCount(), 0);
    EXPECT_EQ(state.bubbleText(), QStringLiteral("다 했어요!"));
    EXPECT_EQ(TodoState().bubbleText(), QStringLiteral("다 했어요!"));
}

} // namespace
