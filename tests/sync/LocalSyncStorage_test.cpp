// The storage steps of the sync routes called directly on the main thread:
// commits never overwrite a todo file another process changed meanwhile, and
// failed commits leave both files as they were.
#include "FileTodoRepository.h"
#include "LocalSyncCodec.h"
#include "LocalSyncFixtures.h"
#include "LocalSyncMergeError.h"
#include "LocalSyncStorage.h"
#include "LocalSyncStorageError.h"
#include "LocalSyncTestClient.h"
#include "PosixError.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <limits>

namespace {

using LocalSyncFixtures::item;
using LocalSyncFixtures::summary;

class LocalSyncStorageTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { LocalSyncTestClient::ensureCoreApplication(); }

    LocalSyncDocument documentOf(const LocalSyncResponse &response)
    {
        return LocalSyncCodec::decode<LocalSyncDocument>(response.body);
    }

    QTemporaryDir folder;
    const QString fileURL = folder.filePath(QStringLiteral("todos.json"));
    const FileTodoRepository repository{fileURL};
    std::function<void()> duringCommit;
    std::vector<QList<TodoItem>> written;
    // The storage reads its clock between reading the todo file and
    // committing, which is where another process's write is played.
    LocalSyncStorage storage{fileURL, LocalSyncFixtures::macID,
                             [this](const QList<TodoItem> &items) { written.push_back(items); }, [this] {
                                 if (duringCommit)
                                     duringCommit();
                                 return Instant{900'000'000};
                             }};
};

TEST_F(LocalSyncStorageTest, TodoWrittenByAnotherProcessDuringAFetchIsKept)
{
    // Another program adds a todo between the read and the commit: the commit
    // starts over and carries it instead of overwriting it.
    repository.save({item(1, "a", 10)});
    int writes = 0;
    duringCommit = [&] {
        if (writes++ == 0)
            repository.save({item(1, "a", 10), item(9, "from another program", 20)});
    };
    const LocalSyncResponse response = storage.fetchTodos();
    EXPECT_EQ(response.status, "200 OK");
    const LocalSyncDocument document = documentOf(response);
    EXPECT_EQ(document.revision, 1u);
    EXPECT_EQ(summary(document.items), (std::vector<std::string>{"1:a", "9:from another program"}));
    EXPECT_EQ(summary(repository.load()), (std::vector<std::string>{"1:a", "9:from another program"}));
}

TEST_F(LocalSyncStorageTest, TodoWrittenByAnotherProcessDuringAPushTurnsItStale)
{
    // The computer's file changes while a push on revision 1 is merged: the
    // change is committed as revision 2, the push gets 409 and is not written.
    repository.save({item(1, "a", 10)});
    ASSERT_EQ(documentOf(storage.fetchTodos()).revision, 1u);
    int writes = 0;
    duringCommit = [&] {
        if (writes++ == 0)
            repository.save({item(1, "a", 10), item(9, "from another program", 20)});
    };
    const LocalSyncPushRequest push{3, 1, LocalSyncFixtures::phoneID, {item(1, "a from phone", 50)}, {}};
    const LocalSyncResponse response = storage.pushTodos(push);
    EXPECT_EQ(response.status, "409 Conflict");
    EXPECT_EQ(documentOf(response).revision, 2u);
    EXPECT_EQ(summary(repository.load()), (std::vector<std::string>{"1:a", "9:from another program"}));
    EXPECT_TRUE(written.empty());
}

TEST_F(LocalSyncStorageTest, FileThatKeepsChangingFailsWithoutOverwritingIt)
{
    // A file rewritten before every commit attempt: the request fails, every edit stays.
    repository.save({item(1, "a", 10)});
    int number = 10;
    QList<TodoItem> external = {item(1, "a", 10)};
    duringCommit = [&] {
        external.append(item(number, "edit", number));
        ++number;
        repository.save(external);
    };
    try {
        storage.fetchTodos();
        ADD_FAILURE() << "a busy file must not be answered";
    } catch (const LocalSyncStorageError &error) {
        EXPECT_EQ(error.kind(), LocalSyncStorageError::Kind::todoFileBusy);
    }
    EXPECT_EQ(repository.load().size(), external.size());
    EXPECT_EQ(number - 10, LocalSyncStorage::maximumCommitAttempts);
}

TEST_F(LocalSyncStorageTest, ExhaustedRevisionWritesNothing)
{
    // The snapshot is at the last revision and the file changed: the commit
    // fails before touching either file.
    repository.save({item(1, "a", 10)});
    const quint64 last = std::numeric_limits<quint64>::max();
    storage.snapshotStore().writeSnapshotLocked(
        {3, LocalSyncFixtures::macID, LocalSyncFixtures::document(last, {item(1, "a", 10)})});
    repository.save({item(1, "a", 10), item(2, "b", 20)});
    EXPECT_THROW(storage.fetchTodos(), LocalSyncMergeError);
    EXPECT_EQ(summary(repository.load()), (std::vector<std::string>{"1:a", "2:b"}));
    EXPECT_EQ(storage.snapshotStore().loadSnapshotLocked()->document.revision, last);
}

} // namespace

namespace {

TEST_F(LocalSyncStorageTest, RepeatedFetchSeesAnEditOfTheSameSize)
{
    // Two fetches of an unchanged file, then a one-letter edit that keeps the
    // file's size: the third fetch still commits the edit.
    repository.save({item(1, "a", 10)});
    ASSERT_EQ(documentOf(storage.fetchTodos()).revision, 1u);
    const LocalSyncResponse again = storage.fetchTodos();
    EXPECT_EQ(documentOf(again).revision, 1u);
    const qint64 sizeBefore = QFileInfo(fileURL).size();
    repository.save({item(1, "b", 10)});
    ASSERT_EQ(QFileInfo(fileURL).size(), sizeBefore);
    const LocalSyncDocument document = documentOf(storage.fetchTodos());
    EXPECT_EQ(document.revision, 2u);
    EXPECT_EQ(summary(document.items), std::vector<std::string>{"1:b"});
}

} // namespace
