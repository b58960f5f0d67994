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

#include <algorithm>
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
    const QString filePath = folder.filePath(QStringLiteral("todos.json"));
    const FileTodoRepository repository{filePath};
    std::function<void()> duringCommit;
    std::vector<QList<TodoItem>> written;
    // The storage reads its clock between reading the todo file and
    // committing, which is where another process's write is played.
    LocalSyncStorage storage{filePath, LocalSyncFixtures::macID,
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
    const qint64 sizeBefore = QFileInfo(filePath).size();
    repository.save({item(1, "b", 10)});
    ASSERT_EQ(QFileInfo(filePath).size(), sizeBefore);
    const LocalSyncDocument document = documentOf(storage.fetchTodos());
    EXPECT_EQ(document.revision, 2u);
    EXPECT_EQ(summary(document.items), std::vector<std::string>{"1:b"});
}

// `zedazur` run as another process on the storage's todo file.
QString runTool(const QString &filePath, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ZEDAZUR_DATA_PATH"), filePath);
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
    runTool(filePath, {QStringLiteral("edit"), LocalSyncFixtures::uuid(2).toString(QUuid::WithoutBraces), QStringLiteral("--title"),
                      QStringLiteral("b from the tool")});

    const QString history = runTool(filePath, {QStringLiteral("history")});
    EXPECT_TRUE(history.contains(QStringLiteral("  동기화\n   고침 (제목): a from phone"))) << history.toStdString();
    runTool(filePath, {QStringLiteral("undo"), QStringLiteral("2")});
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

    const QString said = runTool(filePath, {QStringLiteral("undo")});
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

TEST_F(LocalSyncStorageTest, ATodoImportedBackAfterThePhoneSawItsDeletionReachesThePhoneUnderANewID)
{
    // Given an export, a deletion with the tool and a sync that carries it to
    // the phone, importing the export brings the todo back under a new id:
    // the next sync hands it to the phone, and the phone's next push, which
    // still carries the old id's deletion, keeps it.
    repository.save({item(1, "a", 10), item(2, "b", 10)});
    ASSERT_EQ(documentOf(storage.fetchTodos()).revision, 1u);
    const QString exported = folder.filePath(QStringLiteral("todos.ics"));
    runTool(filePath, {QStringLiteral("export"), QStringLiteral("--ics"), exported});
    runTool(filePath, {QStringLiteral("rm"), LocalSyncFixtures::uuid(1).toString(QUuid::WithoutBraces)});
    const LocalSyncDocument phoneSaw = documentOf(storage.fetchTodos());
    ASSERT_EQ(phoneSaw.tombstones.size(), 1);
    ASSERT_EQ(phoneSaw.tombstones[0].id, LocalSyncFixtures::uuid(1));

    runTool(filePath, {QStringLiteral("import"), exported});
    const QList<TodoItem> imported = repository.load();
    ASSERT_EQ(imported.size(), 2);
    const auto back = std::find_if(imported.begin(), imported.end(), [](const TodoItem &i) { return i.title == QStringLiteral("a"); });
    ASSERT_NE(back, imported.end());
    EXPECT_NE(back->id, LocalSyncFixtures::uuid(1));

    const LocalSyncDocument next = documentOf(storage.fetchTodos());
    EXPECT_TRUE(std::any_of(next.items.begin(), next.items.end(), [&](const TodoItem &i) { return i.id == back->id; }))
        << "the phone gets it";
    const LocalSyncPushRequest phonePush{3, next.revision, LocalSyncFixtures::phoneID, phoneSaw.items, phoneSaw.tombstones};
    ASSERT_EQ(storage.pushTodos(phonePush).status, "200 OK");
    const QList<TodoItem> afterPush = repository.load();
    EXPECT_TRUE(std::any_of(afterPush.begin(), afterPush.end(), [&](const TodoItem &i) { return i.id == back->id; }))
        << "the phone's push of the old deletion keeps it";
}

} // namespace

namespace {

// Runs a shell command in another process with the todo file as $1 and the
// snapshot as $2; false when it did not finish cleanly.
bool runInAnotherProcess(const QString &command, const QString &todoFile, const QString &snapshot)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command, QStringLiteral("sh"), todoFile, snapshot});
    return shell.waitForFinished(10000) && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

TEST_F(LocalSyncStorageTest, UnchangedFilesAreAnsweredWithTheBytesAlreadyEncoded)
{
    // Once the list is committed, every further fetch hands out the same
    // encoded body (shared, not encoded again), also without the lock wait.
    repository.save({item(1, "a", 10), item(2, "b", 20)});
    ASSERT_EQ(documentOf(storage.fetchTodos()).revision, 1u);
    const LocalSyncResponse first = storage.fetchTodos();
    const LocalSyncResponse second = storage.fetchTodos();
    EXPECT_EQ(second.serialized(), first.serialized());
    EXPECT_TRUE(second.body.isSharedWith(first.body)) << "the same files must not be encoded again";
    const std::optional<LocalSyncResponse> cached = storage.cachedFetchResponse();
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->body.isSharedWith(first.body));
    EXPECT_EQ(cached->serialized(), first.serialized());

    // While a storage step holds the lock, nothing is taken from the cache.
    const std::lock_guard lock(storage.storageLock());
    EXPECT_FALSE(storage.cachedFetchResponse());
}

TEST_F(LocalSyncStorageTest, ChangeByAnotherProcessBetweenFetchesGivesTheNewBody)
{
    // Each row changes the files from another process after a fetch was
    // cached; the cache must let go and the next fetch show the change.
    // Rows that only touch the files keep the very same answer.
    struct Row {
        const char *name;
        const char *command; // $1 the todo file, $2 the snapshot
        std::vector<std::string> items; // in the next answer
        quint64 revision;
        bool sameBody; // byte for byte
        bool encodedAgain;
    };
    // The title "a" becomes "b" in place; the size stays and the old
    // modification time is put back, so only the kernel's report shows it.
    const char *sameSizeInPlace =
        "touch -r \"$1\" \"$1.time\" && offset=$(grep -bo '\"a\"' \"$1\" | head -n 1 | cut -d: -f1) && "
        "printf b | dd of=\"$1\" bs=1 seek=$((offset + 1)) conv=notrunc 2>/dev/null && "
        "touch -r \"$1.time\" \"$1\" && rm \"$1.time\"";
    const std::vector<Row> rows = {
        {"same size in place, time put back", sameSizeInPlace, {"1:b"}, 2, false, true},
        {"replaced by a rename", "sed 's/\"a\"/\"c\"/' \"$1\" > \"$1.new\" && mv \"$1.new\" \"$1\"", {"1:c"}, 2,
         false, true},
        {"emptied in place", "printf '[]' > \"$1\"", {}, 2, false, true},
        // Committed again as the first revision, from the same list.
        {"snapshot removed", "rm \"$2\"", {"1:a"}, 1, true, true},
        // The same bytes: read and compared again, but not encoded again.
        {"touched only", "touch -d '2001-01-02 03:04:05' \"$1\" \"$2\"", {"1:a"}, 1, true, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir rowFolder;
        const QString rowFile = rowFolder.filePath(QStringLiteral("todos.json"));
        FileTodoRepository(rowFile).save({item(1, "a", 10)});
        LocalSyncStorage rowStorage(rowFile, LocalSyncFixtures::macID, nullptr, [] { return Instant{900'000'000}; });
        rowStorage.fetchTodos();
        const LocalSyncResponse before = rowStorage.fetchTodos();
        ASSERT_TRUE(rowStorage.cachedFetchResponse());

        ASSERT_TRUE(runInAnotherProcess(QString::fromUtf8(row.command), rowFile,
                                        rowStorage.snapshotStore().currentPath()));
        EXPECT_FALSE(rowStorage.cachedFetchResponse());
        const LocalSyncResponse after = rowStorage.fetchTodos();
        const LocalSyncDocument document = documentOf(after);
        EXPECT_EQ(summary(document.items), row.items);
        EXPECT_EQ(document.revision, row.revision);
        EXPECT_EQ(after.body == before.body, row.sameBody);
        EXPECT_EQ(!after.body.isSharedWith(before.body), row.encodedAgain);
        // A commit is read back once more before its answer is kept.
        EXPECT_EQ(rowStorage.fetchTodos().body, after.body);
        const std::optional<LocalSyncResponse> cached = rowStorage.cachedFetchResponse();
        ASSERT_TRUE(cached) << "the new state is cached in turn";
        EXPECT_EQ(cached->body, after.body);
    }
}

TEST_F(LocalSyncStorageTest, PushLeavesTheCacheForTheNewBody)
{
    repository.save({item(1, "a", 10)});
    ASSERT_EQ(documentOf(storage.fetchTodos()).revision, 1u);
    storage.fetchTodos();
    ASSERT_TRUE(storage.cachedFetchResponse());
    const LocalSyncPushRequest push{3, 1, LocalSyncFixtures::phoneID, {item(1, "a from phone", 50)}, {}};
    ASSERT_EQ(storage.pushTodos(push).status, "200 OK");
    EXPECT_FALSE(storage.cachedFetchResponse());
    const LocalSyncDocument document = documentOf(storage.fetchTodos());
    EXPECT_EQ(document.revision, 2u);
    EXPECT_EQ(summary(document.items), std::vector<std::string>{"1:a from phone"});
}

} // namespace
