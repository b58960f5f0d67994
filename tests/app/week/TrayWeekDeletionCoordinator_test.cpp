#include "AppTestSupport.h"
#include "model/TodoStore.h"
#include "week/TrayWeekDeletionCoordinator.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Deletion with undo from the week popover, on a real store and file, with
// short real delays.
namespace {

constexpr auto delay = 150ms;

class TrayWeekDeletionCoordinatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        coreApplication();
        store = std::make_unique<TodoStore>(FileTodoRepository(folder.todoFile()));
        for (const char *title : {"A", "B", "C"})
            store->add(QString::fromLatin1(title), TodoCategory::today, std::nullopt, std::nullopt, 30, TodoOrigin::manual());
        coordinator = std::make_unique<TrayWeekDeletionCoordinator>(*store, [] { return std::chrono::milliseconds(delay); });
    }

    TodoItem todo(const char *title) const
    {
        for (const TodoItem &item : store->state().items) {
            if (item.title == QLatin1String(title))
                return item;
        }
        ADD_FAILURE() << "no todo " << title;
        return {};
    }
    QStringList fileTitles() const { return titles(FileTodoRepository(folder.todoFile()).load()); }
    static void wait(std::chrono::milliseconds time) { processEventsUntil([] { return false; }, time); }

    TestFolder folder;
    std::unique_ptr<TodoStore> store;
    std::unique_ptr<TrayWeekDeletionCoordinator> coordinator;
};

TEST(TrayWeekDeletionDelayTest, ParsesAndClampsTheVariable)
{
    // Given the table of values, the delay is 4 for unset, empty or malformed ones, else the integer clamped to 1…120.
    const std::pair<std::optional<QByteArray>, int> table[] = {
        {std::nullopt, 4}, {"", 4}, {"abc", 4}, {"+", 4}, {"-", 4}, {"1.5", 4}, {" 7", 4}, {"7 ", 4}, {"++7", 4},
        {"0x10", 4}, {"9223372036854775808", 4}, {"-9223372036854775809", 4}, {"0", 1}, {"-3", 1},
        {"-9223372036854775808", 1}, {"1", 1}, {"+7", 7}, {"007", 7}, {"120", 120}, {"121", 120}, {"500", 120},
        {"9223372036854775807", 120},
    };
    for (const auto &[value, seconds] : table)
        EXPECT_EQ(TrayWeekDeletionCoordinator::commitDelaySeconds(value), seconds) << (value ? value->toStdString() : "unset");
}

TEST(TrayWeekDeletionDelayTest, ReadsTheEnvironmentAtEachCall)
{
    // Given the variable set, changed and unset, each call reads its current value.
    ScopedEnvironment environment;
    environment.set("ZEDAZUR_MENU_BAR_UNDO_DELAY_SECONDS", QByteArray("9"));
    EXPECT_EQ(TrayWeekDeletionCoordinator::commitDelaySeconds(), 9);
    environment.set("ZEDAZUR_MENU_BAR_UNDO_DELAY_SECONDS", QByteArray("-1"));
    EXPECT_EQ(TrayWeekDeletionCoordinator::commitDelaySeconds(), 1);
    environment.unset("ZEDAZUR_MENU_BAR_UNDO_DELAY_SECONDS");
    EXPECT_EQ(TrayWeekDeletionCoordinator::commitDelaySeconds(), 4);
}

TEST_F(TrayWeekDeletionCoordinatorTest, RequestWaitsForTheDelayThenDeletesThroughTheStore)
{
    // Given a request, the todo stays in the store and the file until the delay ends, then both lose it.
    const TodoItem a = todo("A");
    coordinator->requestDelete(a);
    ASSERT_TRUE(coordinator->pending());
    EXPECT_EQ(coordinator->pending()->item, a);
    wait(delay / 3);
    EXPECT_TRUE(fileTitles().contains(QStringLiteral("A")));
    EXPECT_TRUE(processEventsUntil([&] { return !coordinator->pending(); }, 5s));
    EXPECT_EQ(titles(store->state().items), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_FALSE(fileTitles().contains(QStringLiteral("A")));
}

TEST_F(TrayWeekDeletionCoordinatorTest, SecondRequestCommitsTheFirstAtOnceAndWaitsItsOwnFullDelay)
{
    // Given A pending, requesting B deletes A at once; B goes only after its own full delay; undo then restores only B.
    coordinator->requestDelete(todo("A"));
    wait(delay * 2 / 3);
    coordinator->requestDelete(todo("B"));
    EXPECT_EQ(titles(store->state().items), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(coordinator->pending()->item.title, QStringLiteral("B"));
    // Past A's deadline, well inside B's.
    wait(delay / 2);
    EXPECT_TRUE(fileTitles().contains(QStringLiteral("B")));
    coordinator->undo();
    EXPECT_FALSE(coordinator->pending());
    wait(delay * 2);
    EXPECT_EQ(titles(store->state().items), (QStringList{QStringLiteral("B"), QStringLiteral("C")}));
}

TEST_F(TrayWeekDeletionCoordinatorTest, UndoLeavesTheStoreUntouched)
{
    // Given a pending deletion, undo clears it, the store does not change, and the delay passing deletes nothing.
    const QList<TodoItem> before = store->state().items;
    int storeChanges = 0;
    QObject::connect(store.get(), &TodoStore::stateChanged, [&] { ++storeChanges; });
    coordinator->requestDelete(todo("A"));
    coordinator->undo();
    EXPECT_FALSE(coordinator->pending());
    wait(delay * 2);
    EXPECT_EQ(store->state().items, before);
    EXPECT_EQ(storeChanges, 0);
    coordinator->undo(); // nothing to undo any more
    EXPECT_EQ(store->state().items, before);
}

TEST_F(TrayWeekDeletionCoordinatorTest, StaleWakeUpIsIgnoredAndRepeatedRequestsGetFreshTokens)
{
    // Given A undone and requested again, the old token commits nothing; the new request has a new token.
    coordinator->requestDelete(todo("A"));
    const QUuid first = coordinator->pending()->token;
    coordinator->undo();
    coordinator->requestDelete(todo("A"));
    const QUuid second = coordinator->pending()->token;
    EXPECT_NE(first, second);
    coordinator->commitPendingDeletion(first);
    EXPECT_TRUE(coordinator->pending());
    EXPECT_EQ(store->state().items.size(), 3);
    coordinator->commitPendingDeletion(second);
    EXPECT_FALSE(coordinator->pending());
    EXPECT_EQ(store->state().items.size(), 2);
}

TEST_F(TrayWeekDeletionCoordinatorTest, CommitWithoutTokenDeletesAnyPendingOne)
{
    // Given a pending deletion, committing without a token deletes it now; with nothing pending it does nothing.
    coordinator->commitPendingDeletion();
    EXPECT_EQ(store->state().items.size(), 3);
    coordinator->requestDelete(todo("C"));
    coordinator->commitPendingDeletion();
    EXPECT_FALSE(coordinator->pending());
    EXPECT_EQ(titles(store->state().items), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_F(TrayWeekDeletionCoordinatorTest, ReleasingWhilePendingDeletesNothing)
{
    // Given a pending deletion, destroying the coordinator drops it: after the delay the todo is still there.
    coordinator->requestDelete(todo("A"));
    coordinator.reset();
    wait(delay * 2);
    EXPECT_EQ(store->state().items.size(), 3);
    EXPECT_TRUE(fileTitles().contains(QStringLiteral("A")));
}

TEST_F(TrayWeekDeletionCoordinatorTest, AnnouncesEveryChangeOfThePendingDeletion)
{
    // Given request, a second request, and the delay's end, each change of `pending` is announced once.
    int changes = 0;
    QObject::connect(coordinator.get(), &TrayWeekDeletionCoordinator::pendingChanged, [&] { ++changes; });
    coordinator->requestDelete(todo("A"));
    EXPECT_EQ(changes, 1);
    coordinator->requestDelete(todo("B"));
    EXPECT_EQ(changes, 3); // A committed (cleared), then B pending
    ASSERT_TRUE(processEventsUntil([&] { return !coordinator->pending(); }, 5s));
    EXPECT_EQ(changes, 4);
}

} // namespace
