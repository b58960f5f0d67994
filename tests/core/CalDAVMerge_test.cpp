// How a calendar-server sync merges the server's list into the todo file:
// per todo against the version both sides last agreed on.
#include "CalDAVMerge.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

namespace {

TodoItem todo(const char *id, const QString &title, Instant updatedAt = 100)
{
    return makeTodoWithID(id, title, updatedAt);
}

constexpr const char *idA = "AAAAAAAA-0000-4000-8000-000000000001";
constexpr const char *idB = "BBBBBBBB-0000-4000-8000-000000000002";
constexpr const char *idC = "CCCCCCCC-0000-4000-8000-000000000003";

TEST(CalDAVMergeTest, TheServersVersionIsSetAgainstTheAgreedOne)
{
    const TodoItem base = todo(idA, QStringLiteral("운동"), 100);
    struct Row {
        const char *name;
        std::function<void(TodoItem &)> change; // what the reading differs by
        Instant expectedUpdatedAt;              // 0: base itself comes back
    };
    const Row rows[] = {
        {"only what a reading stamps differs", [](TodoItem &read) { read.createdAt = 5; read.updatedAt = 900; }, 0},
        {"changed with a later stamp", [](TodoItem &read) { read.title = QStringLiteral("수영"); read.updatedAt = 150; }, 150},
        {"changed, stamp kept as ours", [](TodoItem &read) { read.title = QStringLiteral("수영"); }, 500},
        {"changed, stamp older than ours", [](TodoItem &read) { read.notes = QStringLiteral("메모"); read.updatedAt = 50; }, 500},
    };
    for (const Row &row : rows) {
        TodoItem read = base;
        row.change(read);
        const TodoItem version = CalDAVMerge::remoteVersion(&base, read, 500);
        if (row.expectedUpdatedAt == 0) {
            EXPECT_EQ(version, base) << row.name;
            continue;
        }
        EXPECT_EQ(version.updatedAt, row.expectedUpdatedAt) << row.name;
        EXPECT_EQ(version.createdAt, base.createdAt) << row.name << ": createdAt never changes";
        EXPECT_EQ(version.title, read.title) << row.name;
    }
    // A clock behind the agreed version still makes the change the newer.
    TodoItem read = base;
    read.title = QStringLiteral("요가");
    EXPECT_GT(CalDAVMerge::remoteVersion(&base, read, 10).updatedAt, base.updatedAt);
    EXPECT_EQ(CalDAVMerge::remoteVersion(nullptr, read, 500), read) << "a todo new on the server is taken as read";
}

TEST(CalDAVMergeTest, EditsOnBothSidesMergeFieldByFieldTheNewerWinningTheSameField)
{
    const TodoItem base = todo(idA, QStringLiteral("장보기"), 100);
    const TodoItem local = editedTodo(base, 200, [](TodoItem &item) { item.notes = QStringLiteral("달걀"); item.priority = TodoPriority::high; });
    const TodoItem remote = editedTodo(base, 300, [](TodoItem &item) { item.title = QStringLiteral("토요일 장보기"); item.priority = TodoPriority::low; });
    const QList<TodoItem> merged = CalDAVMerge::merged({base}, {remote}, {local});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].title, QStringLiteral("토요일 장보기"));
    EXPECT_EQ(merged[0].notes, QStringLiteral("달걀"));
    EXPECT_EQ(merged[0].priority, TodoPriority::low) << "the server's edit is the newer";
    EXPECT_EQ(merged[0].updatedAt, 300);
}

TEST(CalDAVMergeTest, ADeletionOnEitherSideWinsOverAnEditOnTheOther)
{
    const TodoItem a = todo(idA, QStringLiteral("a")), b = todo(idB, QStringLiteral("b"));
    const TodoItem aEdited = editedTodo(a, 200, [](TodoItem &item) { item.title = QStringLiteral("a2"); });
    const TodoItem bEdited = editedTodo(b, 200, [](TodoItem &item) { item.title = QStringLiteral("b2"); });
    // a: edited here, deleted on the server; b: deleted here, edited there.
    EXPECT_TRUE(CalDAVMerge::merged({a, b}, {bEdited}, {aEdited}).isEmpty());
}

TEST(CalDAVMergeTest, TheLocalOrderStaysAndTodosNewOnTheServerFollowIt)
{
    const TodoItem a = todo(idA, QStringLiteral("a")), b = todo(idB, QStringLiteral("b")), c = todo(idC, QStringLiteral("c"));
    const TodoItem bEdited = editedTodo(b, 200, [](TodoItem &item) { item.title = QStringLiteral("b2"); });
    // The server lists its members in its own order, with c new there.
    EXPECT_EQ(titles(CalDAVMerge::merged({a, b}, {c, bEdited, a}, {b, a})),
              (QStringList{QStringLiteral("b2"), QStringLiteral("a"), QStringLiteral("c")}));
}

TEST(CalDAVMergeTest, ATodoAddedOnBothSidesUnderOneIdKeepsTheNewer)
{
    const TodoItem here = todo(idA, QStringLiteral("여기"), 200), there = todo(idA, QStringLiteral("저기"), 100);
    EXPECT_EQ(titles(CalDAVMerge::merged({}, {there}, {here})), QStringList{QStringLiteral("여기")});
    EXPECT_EQ(titles(CalDAVMerge::merged({}, {here}, {there})), QStringList{QStringLiteral("여기")});
}

TEST(CalDAVMergeTest, ThePushesAreWhatTheServerLacksOrHoldsOtherwise)
{
    const TodoItem a = todo(idA, QStringLiteral("a")), b = todo(idB, QStringLiteral("b")), c = todo(idC, QStringLiteral("c"));
    const TodoItem bEdited = editedTodo(b, 200, [](TodoItem &item) { item.title = QStringLiteral("b2"); });
    const CalDAVMerge::Pushes pushes = CalDAVMerge::pushes({a, bEdited, c}, {a, b, todo("DDDDDDDD-0000-4000-8000-000000000004", QStringLiteral("d"))});
    EXPECT_EQ(titles(pushes.writes), (QStringList{QStringLiteral("b2"), QStringLiteral("c")}));
    EXPECT_EQ(pushes.deletions, QList<QUuid>{QUuid::fromString(QStringLiteral("DDDDDDDD-0000-4000-8000-000000000004"))});
    const CalDAVMerge::Pushes none = CalDAVMerge::pushes({a, b}, {b, a});
    EXPECT_TRUE(none.writes.isEmpty() && none.deletions.isEmpty()) << "order is no change";
}

} // namespace
