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
#include <QProcess>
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

// `zedazur` run as another process on the storage's todo file.
QString runTool(const QString &fileURL, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEDAZUR_DATA_PATH"), fileURL);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral(ZEDAZUR_CLI_PATH), arguments);
    EXPECT_TRUE(tool.waitForFinished(30'000));
    EXPECT_EQ(tool.exitCode(), 0) << arguments.join(u' ').toStdString() << ": " << tool.readAllStandardError().toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

TEST_F(LocalSyncStorageTest, APhonesEditIsJournaledAndUndoneKeepingALaterEditOfAnotherTodo)
{
    // Given a phone's push that renames a todo, then the tool editing another one, `zedazur undo 2` brings the old title back and keeps the tool's edit.
    repository.save({item(1, "a", 10), item(2, "b", 10)});
    ASSERT_EQ(documentOf(storage.fetchTodos()).revision, 1u);
    const LocalSyncPushRequest push{3, 1, LocalSyncFixtures::phoneID, {item(1, "a from phone", 50), item(2, "b", 10)}, {}};
    ASSERT_EQ(storage.pushTodos(push).status, "200 OK");
    runTool(fileURL, {QStringLiteral("edit"), LocalSyncFixtures::uuid(2).toString(QUuid::WithoutBraces), QStringLiteral("--title"),
                      QStringLiteral("b from the tool")});

    const QString history = runTool(fileURL, {QStringLiteral("history")});
    EXPECT_TRUE(history.contains(QStringLiteral("  동기화\n   고침 (제목): a from phone"))) << history.toStdString();
    runTool(fileURL, {QStringLiteral("undo"), QStringLiteral("2")});
    EXPECT_EQ(summary(repository.load()), (std::vector<std::string>{"1:a", "2:b from the tool"}));
    // The undo is the newest edit: the next sync carries it instead of the phone's title.
    EXPECT_EQ(summary(documentOf(storage.fetchTodos()).items), (std::vector<std::string>{"1:a", "2:b from the tool"}));
}

TEST_F(LocalSyncStorageTest, APhonesDeletionUndoneComesBackUnderANewIDThatTheNextSyncKeeps)
{
    // Given a phone's deletion, whose tombstone removes that id for good, undo brings the todo back under a new id and says so; the next sync keeps it.
    repository.save({item(1, "a", 10), item(2, "b", 10)});
    ASSERT_EQ(documentOf(storage.fetchTodos()).revision, 1u);
    const LocalSyncPushRequest push{3, 1, LocalSyncFixtures::phoneID, {item(2, "b", 10)},
                                    {LocalSyncFixtures::tombstone(1, 60)}};
    ASSERT_EQ(storage.pushTodos(push).status, "200 OK");
    ASSERT_EQ(summary(repository.load()), (std::vector<std::string>{"2:b"}));

    const QString said = runTool(fileURL, {QStringLiteral("undo")});
    EXPECT_TRUE(said.contains(QStringLiteral("동기화에서 지워진 ID라 새 ID"))) << said.toStdString();
    const QList<TodoItem> restored = repository.load();
    ASSERT_EQ(restored.size(), 2);
    EXPECT_EQ(restored[0].title, QStringLiteral("a"));
    EXPECT_NE(restored[0].id, LocalSyncFixtures::uuid(1));
    const LocalSyncDocument synced = documentOf(storage.fetchTodos());
    ASSERT_EQ(synced.items.size(), 2);
    EXPECT_TRUE(std::any_of(synced.items.begin(), synced.items.end(), [&](const TodoItem &i) { return i.id == restored[0].id; }));
    EXPECT_EQ(repository.load().size(), 2);
}

} // namespace
