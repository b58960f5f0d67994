#include "DurabilityUnconfirmedError.h"
#include "FaultyFileSystem.h"
#include "FileTodoRepository.h"
#include "LegacyTodoMigration.h"
#include "LocalSyncSnapshotStore.h"
#include "PosixError.h"
#include "TodoCodingError.h"
#include "TodoDocumentCoding.h"
#include "TodoFileBusyError.h"
#include "TodoFileWriteMark.h"
#include "TodoTestSupport.h"
#include "UnstorableTodoError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

using Operation = FaultyFileSystem::Operation;

// The instant edits made here stamp.
constexpr Instant now = 800'000'000;

class FileTodoRepositoryTest : public ::testing::Test
{
protected:
    TestFolder folder;
    FileTodoRepository repository{folder.todoFile()};

    TodoItem stored(const QString &title, Instant updatedAt = 100.0)
    {
        return makeTodo(title, updatedAt);
    }
};

TEST_F(FileTodoRepositoryTest, LoadOfAMissingFolderCreatesTheFolderAndLockFile)
{
    const FileTodoRepository nested(folder.path(QStringLiteral("a/b/todos.json")));
    EXPECT_TRUE(nested.load().isEmpty());
    const QString lock = folder.path(QStringLiteral("a/b/.todos.json.lock"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(lock).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(info.st_size, 0);
    EXPECT_FALSE(QFileInfo::exists(nested.filePath())) << "reading creates no todo file";
}

TEST_F(FileTodoRepositoryTest, SaveThenLoadRoundTripsAndNormalises)
{
    TodoItem padded = stored(QStringLiteral("x"));
    padded.title = QStringLiteral("  spaced  ");
    const QList<TodoItem> items{stored(QStringLiteral("a")), padded};
    repository.save(items);
    EXPECT_EQ(titles(repository.load()), (QStringList{QStringLiteral("a"), QStringLiteral("spaced")}));
    EXPECT_TRUE(readFile(repository.filePath()).startsWith("[\n"));
}

TEST_F(FileTodoRepositoryTest, ObjectShapeAndDeletionRecordsAreRewrittenAtTheNextSave)
{
    const QByteArray original = R"({"items": [
        {"id": "00000000-0000-0000-0000-000000000001", "title": "kept", "isCompleted": false, "createdAt": "0"},
        {"id": "00000000-0000-0000-0000-000000000002", "title": "gone", "isCompleted": false, "createdAt": "0", "deletedAt": "0"}
    ]})";
    writeFile(repository.filePath(), original);
    const QList<TodoItem> loaded = repository.load();
    ASSERT_EQ(titles(loaded), QStringList{QStringLiteral("kept")});
    repository.update([](TodoState &state) { state.add(QStringLiteral("new"), TodoCategory::general, std::nullopt, std::nullopt, 30, TodoOrigin::manual(), now); });
    const QByteArray rewritten = readFile(repository.filePath());
    EXPECT_TRUE(rewritten.startsWith("[")) << "written back as a bare array";
    EXPECT_FALSE(rewritten.contains("gone"));
    EXPECT_FALSE(rewritten.contains("deletedAt"));
}

TEST_F(FileTodoRepositoryTest, AFileSavedWithAByteOrderMarkLoadsAndIsWrittenWithout)
{
    writeFile(repository.filePath(), "\xEF\xBB\xBF" R"([{"id": "00000000-0000-0000-0000-000000000001", "title": "kept", "isCompleted": false, "createdAt": "0"}])");
    ASSERT_EQ(titles(repository.load()), QStringList{QStringLiteral("kept")});
    repository.update([](TodoState &state) { state.add(QStringLiteral("new"), TodoCategory::general, std::nullopt, std::nullopt, 30, TodoOrigin::manual(), now); });
    EXPECT_TRUE(readFile(repository.filePath()).startsWith("["));
    EXPECT_EQ(titles(repository.load()), (QStringList{QStringLiteral("kept"), QStringLiteral("new")}));
}

TEST_F(FileTodoRepositoryTest, ANumberBeyond64BitsInAnExtraFieldKeepsTheFileReadable)
{
    // Once written back as plain digits the reader refused, locking everyone
    // out of the file.
    writeFile(repository.filePath(), R"([{"id": "00000000-0000-0000-0000-000000000001", "title": "big", "isCompleted": false,
        "createdAt": "0", "wide": [18446744073709551615, -9223372036854775808, 100000000000000000000, 123456789012345680000]}])");
    const QList<TodoItem> loaded = repository.load();
    ASSERT_EQ(loaded.size(), 1);
    repository.update([](TodoState &state) { state.setCompleted(state.items.first().id, true, now); });
    const QList<TodoItem> reloaded = repository.load();
    ASSERT_EQ(reloaded.size(), 1);
    EXPECT_EQ(reloaded.first().extraFields, loaded.first().extraFields);
}

TEST_F(FileTodoRepositoryTest, ATodoTheReaderWouldRefuseIsNeverWrittenByAnyWriter)
{
    // Given todos from outside with a creation instant that is no date or
    // an extra field nested deeper than the reader takes, every way of
    // writing refuses them before a byte is written, naming the todo.
    repository.save({stored(QStringLiteral("있던 일"))});
    const QByteArray before = readFile(repository.filePath());
    const auto nested = [](int depth) {
        TodoJSONValue value = TodoJSONValue::Array{};
        for (int level = 1; level < depth; ++level)
            value = TodoJSONValue::Array{value};
        return value;
    };
    TodoItem notADate = stored(QStringLiteral("날짜 아님"));
    notADate.createdAt = std::numeric_limits<double>::quiet_NaN();
    TodoItem endless = stored(QStringLiteral("무한"));
    endless.updatedAt = std::numeric_limits<double>::infinity();
    TodoItem deep = stored(QStringLiteral("깊은 일"));
    deep.extraFields.insert(QStringLiteral("deep"), nested(29));
    TodoItem deepest = stored(QStringLiteral("깊은 일"));
    deepest.extraFields.insert(QStringLiteral("deep"), nested(31));
    const QList<std::pair<TodoItem, QString>> rows{
        {notADate, QStringLiteral("만든 때(createdAt)가 날짜가 아니에요")},
        {endless, QStringLiteral("고친 때(updatedAt)가 날짜가 아니에요")},
        {deep, QStringLiteral("추가 항목 \"deep\"의 값이 28단계보다 깊게 중첩돼 있어요")},
        {deepest, QStringLiteral("추가 항목 \"deep\"의 값이 28단계보다 깊게 중첩돼 있어요")},
    };
    const QList<TodoItem> current = repository.load();
    for (const auto &[item, reason] : rows) {
        SCOPED_TRACE(reason.toStdString());
        TodoItem added = item;
        added.id = QUuid::createUuid();
        const std::function<void()> writers[] = {
            [&] { repository.save(current + QList<TodoItem>{added}); },
            [&] { repository.saveMergingChanges(current, current + QList<TodoItem>{added}); },
            [&] { repository.insertNew(added, QStringLiteral("2026-01-01")); },
            [&] { repository.update([&](TodoState &state) { state.insert(added); }); },
        };
        for (const std::function<void()> &write : writers) {
            try {
                write();
                ADD_FAILURE() << "written";
            } catch (const UnstorableTodoError &error) {
                EXPECT_TRUE(QString::fromUtf8(error.what()).contains(reason)) << error.what();
                EXPECT_TRUE(QString::fromUtf8(error.what()).contains(item.title)) << error.what();
            }
            EXPECT_EQ(readFile(repository.filePath()), before);
        }
    }
    TodoItem deepEnough = stored(QStringLiteral("꼭 맞는 깊이"));
    deepEnough.extraFields.insert(QStringLiteral("deep"), nested(28));
    repository.save(current + QList<TodoItem>{deepEnough});
    EXPECT_EQ(repository.load().size(), 2) << "the deepest the reader takes is stored";
}

TEST_F(FileTodoRepositoryTest, ADamagedFileIsNeverOverwrittenByTheMergingWriters)
{
    const QByteArray damaged = "[{\"id\": \"not finished\"";
    writeFile(repository.filePath(), damaged);
    const QList<TodoItem> proposal{stored(QStringLiteral("new"))};
    EXPECT_THROW(repository.load(), TodoCodingError);
    EXPECT_THROW(repository.update([](TodoState &state) { state.items.clear(); }), TodoCodingError);
    EXPECT_THROW(repository.saveMergingChanges({}, proposal), TodoCodingError);
    EXPECT_THROW(repository.replaceIfUnchanged({}, proposal), TodoCodingError);
    EXPECT_EQ(readFile(repository.filePath()), damaged);
}

TEST_F(FileTodoRepositoryTest, UpdateWritesOnlyWhenTheListChangesAndPassesErrorsOn)
{
    repository.save({stored(QStringLiteral("a"))});
    const auto modified = FileSystem::system().stamp(repository.filePath());
    repository.update([](TodoState &) {});
    EXPECT_EQ(FileSystem::system().stamp(repository.filePath()), modified);
    EXPECT_THROW(repository.update([](TodoState &state) {
        state.items.clear();
        throw std::runtime_error("refused");
    }),
                 std::runtime_error);
    EXPECT_EQ(repository.load().size(), 1) << "a failing body writes nothing";
    const QList<TodoItem> result = repository.update([](TodoState &state) { state.remove(state.items[0].id); });
    EXPECT_TRUE(result.isEmpty());
    EXPECT_TRUE(repository.load().isEmpty());
}

TEST_F(FileTodoRepositoryTest, ReplaceIfUnchangedIsACompareAndSwapOfTheWholeList)
{
    const TodoItem a = stored(QStringLiteral("a")), b = stored(QStringLiteral("b"));
    repository.save({a, b});
    EXPECT_FALSE(repository.replaceIfUnchanged({b, a}, {}));
    EXPECT_EQ(repository.load().size(), 2) << "a different order is a different list";
    EXPECT_TRUE(repository.replaceIfUnchanged({a, b}, {b}));
    EXPECT_EQ(titles(repository.load()), QStringList{QStringLiteral("b")});
}

TEST_F(FileTodoRepositoryTest, ASavedMergeEqualToTheFileWritesNothing)
{
    const TodoItem a = stored(QStringLiteral("a"));
    repository.save({a});
    const auto modified = FileSystem::system().stamp(repository.filePath());
    TodoItem otherEdit = a;
    otherEdit.title = QStringLiteral("same change");
    otherEdit.updatedAt = 200.0;
    repository.save({otherEdit});
    const auto afterOther = FileSystem::system().stamp(repository.filePath());
    ASSERT_NE(afterOther, modified);
    EXPECT_EQ(repository.saveMergingChanges({a}, {a}), QList<TodoItem>{otherEdit});
    EXPECT_EQ(FileSystem::system().stamp(repository.filePath()), afterOther);
}

TEST_F(FileTodoRepositoryTest, DeleteAllLocalDataRemovesTheFileAndItsSideFilesButNotTheLock)
{
    repository.save({stored(QStringLiteral("a"))});
    const QStringList sideFiles{QStringLiteral(".todos.json.local-sync-v2.json"), QStringLiteral(".todos.json.local-sync-v3.json"),
                                QStringLiteral(".todos.json.listed"), QStringLiteral(".todos.json.written"),
                                QStringLiteral(".todos.json.caldav.json"), QStringLiteral(".todos.json.caldav.lock"),
                                QStringLiteral("Backups/todos-before-local-only-x.json"), QStringLiteral(".local-only-migration-v1")};
    for (const QString &name : sideFiles)
        writeFile(folder.path(name), "x");
    writeFile(folder.path(QStringLiteral("unrelated.txt")), "keep");
    repository.deleteAllLocalData();
    EXPECT_FALSE(QFileInfo::exists(repository.filePath()));
    for (const QString &name : sideFiles)
        EXPECT_FALSE(QFileInfo::exists(folder.path(name))) << name.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("Backups"))));
    EXPECT_TRUE(QFileInfo::exists(folder.path(QStringLiteral(".todos.json.lock"))));
    EXPECT_TRUE(QFileInfo::exists(folder.path(QStringLiteral("unrelated.txt"))));
    repository.deleteAllLocalData(); // nothing left: still succeeds
}

TEST_F(FileTodoRepositoryTest, ALockFailureIsPassedOnAndNothingIsReadOrWritten)
{
    // Given a lock that cannot be taken, every operation throws the file system's error and touches nothing.
    repository.save({stored(QStringLiteral("a"))});
    const QByteArray before = readFile(repository.filePath());
    const std::pair<const char *, std::function<void(const FileTodoRepository &)>> rows[] = {
        {"load", [](const FileTodoRepository &r) { r.load(); }},
        {"save", [](const FileTodoRepository &r) { r.save({}); }},
        {"update", [](const FileTodoRepository &r) { r.update([](TodoState &state) { state.items.clear(); }); }},
        {"saveMergingChanges", [](const FileTodoRepository &r) { r.saveMergingChanges({}, {}); }},
        {"replaceIfUnchanged", [](const FileTodoRepository &r) { r.replaceIfUnchanged({}, {}); }},
        {"deleteAllLocalData", [](const FileTodoRepository &r) { r.deleteAllLocalData(); }},
    };
    for (const auto &[name, operation] : rows) {
        SCOPED_TRACE(name);
        FaultyFileSystem files(FaultyFileSystem::failingAt(Operation::lock, 1, ENOLCK));
        try {
            operation(FileTodoRepository(repository.filePath(), files));
            ADD_FAILURE() << "went ahead without the lock";
        } catch (const PosixError &error) {
            EXPECT_EQ(error.code(), ENOLCK);
        }
        EXPECT_EQ(files.calls(), (QList<FaultyFileSystem::Call>{{Operation::lock, repository.filePath()}}));
        EXPECT_EQ(readFile(repository.filePath()), before);
    }
}

TEST_F(FileTodoRepositoryTest, ASaveThatFailsAtAnyStepLeavesTheOldFileAndReportsIt)
{
    // Given a save that fails at each step up to the rename, the error comes out, the file keeps its bytes and no temporary stays.
    const TodoItem a = stored(QStringLiteral("a"));
    repository.save({a});
    const QByteArray before = readFile(repository.filePath());
    TodoItem edited = a;
    edited.title = QStringLiteral("edited");
    const std::pair<const char *, std::function<void(const FileTodoRepository &)>> writers[] = {
        {"save", [&](const FileTodoRepository &r) { r.save({edited}); }},
        {"saveMergingChanges", [&](const FileTodoRepository &r) { r.saveMergingChanges({a}, {edited}); }},
    };
    for (const Operation step : {Operation::createTemporary, Operation::writeTemporary, Operation::syncTemporary, Operation::rename}) {
        for (const auto &[name, write] : writers) {
            SCOPED_TRACE(testing::Message() << name << " failing at " << ::name(step));
            FaultyFileSystem files(FaultyFileSystem::failingAt(step, 1, ENOSPC));
            try {
                write(FileTodoRepository(repository.filePath(), files));
                ADD_FAILURE() << "reported success";
            } catch (const PosixError &error) {
                EXPECT_EQ(error.code(), ENOSPC);
            }
            EXPECT_EQ(readFile(repository.filePath()), before);
            EXPECT_EQ(files.count(Operation::rename), step == Operation::rename ? 1 : 0);
            EXPECT_EQ(files.count(Operation::syncFolder), 0);
            EXPECT_EQ(QDir(folder.path(QString())).entryList(QDir::Files | QDir::Hidden),
                      (QStringList{QStringLiteral(".todos.json.lock"), QStringLiteral(".todos.json.written"), QStringLiteral("todos.json")}));
        }
    }
}

TEST_F(FileTodoRepositoryTest, AFailedFolderSyncAfterTheRenameIsReportedOnceAndNotRetried)
{
    // Given a folder sync that fails after the rename, the save reports it; the new list is in place and nothing is written again.
    const TodoItem a = stored(QStringLiteral("a"));
    repository.save({a});
    TodoItem edited = a;
    edited.title = QStringLiteral("edited");
    FaultyFileSystem files(FaultyFileSystem::failingAt(Operation::syncFolder, 1, EIO));
    const FileTodoRepository failing(repository.filePath(), files);

    try {
        failing.saveMergingChanges({a}, {edited});
        ADD_FAILURE() << "reported as durable";
    } catch (const DurabilityUnconfirmedError &error) {
        EXPECT_EQ(error.code(), EIO);
        const QString text = QString::fromUtf8(error.what());
        EXPECT_TRUE(text.startsWith(repository.filePath() + QStringLiteral(" was written, but its durability is not confirmed (")))
            << error.what();
        EXPECT_TRUE(text.contains(QStringLiteral("failed for ") + folder.path(QString()).chopped(1))) << error.what();
    }
    EXPECT_EQ(titles(repository.load()), QStringList{QStringLiteral("edited")});
    EXPECT_EQ(files.count(Operation::rename), 1);
    EXPECT_EQ(files.count(Operation::syncFolder), 1);

    // The writer's next save from its old baseline finds its edit already in the file.
    EXPECT_EQ(titles(failing.saveMergingChanges({a}, {edited})), QStringList{QStringLiteral("edited")});
    EXPECT_EQ(files.count(Operation::rename), 1) << "nothing written twice";
    EXPECT_EQ(files.count(Operation::syncFolder), 1) << "no blind second sync";
}

TEST_F(FileTodoRepositoryTest, ASaveRemovesTheTemporariesOfKilledWritersUnderTheLock)
{
    // Given temporaries left by writers killed in the middle of a save, the next save removes them, under the lock, and nothing else.
    repository.save({stored(QStringLiteral("a"))});
    writeFile(folder.path(QStringLiteral(".todos.json.tmp-Kx81Qz")), QByteArray(100'000, 'x'));
    writeFile(folder.path(QStringLiteral(".todos.json.tmp-000000")), "[");
    writeFile(folder.path(QStringLiteral("notes.txt.tmp-Kx81Qz")), "another program's");
    FaultyFileSystem files;
    FileTodoRepository(repository.filePath(), files).save({stored(QStringLiteral("b"))});

    EXPECT_EQ(QDir(folder.path(QString())).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral(".todos.json.lock"), QStringLiteral(".todos.json.written"),
                           QStringLiteral("notes.txt.tmp-Kx81Qz"), QStringLiteral("todos.json")}));
    ASSERT_GE(files.calls().size(), 3);
    EXPECT_EQ(files.calls()[0].operation, Operation::lock);
    EXPECT_EQ(files.calls()[1], (FaultyFileSystem::Call{Operation::linkedFile, repository.filePath()}));
    EXPECT_EQ(files.calls()[2], (FaultyFileSystem::Call{Operation::removeStaleTemporaries, repository.filePath()}));
    EXPECT_EQ(titles(repository.load()), QStringList{QStringLiteral("b")});
}

TEST_F(FileTodoRepositoryTest, ANewTodoFileFollowsTheUmaskAndAnExistingOneKeepsItsMode)
{
    // Given a permissive umask, a new todo file is the user's document (0666 less the umask) while its lock file stays private.
    const mode_t oldMask = ::umask(002);
    repository.save({stored(QStringLiteral("a"))});
    ::umask(oldMask);
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        return info.st_mode & 07777;
    };
    EXPECT_EQ(modeOf(repository.filePath()), 0664u);
    EXPECT_EQ(modeOf(folder.path(QStringLiteral(".todos.json.lock"))), 0600u);
    ASSERT_EQ(::chmod(QFile::encodeName(repository.filePath()).constData(), 0640), 0);
    repository.save({stored(QStringLiteral("b"))});
    EXPECT_EQ(modeOf(repository.filePath()), 0640u);
}

// The three-way merge: the caller last saw `baseline`, wants `proposed`; the file now holds `current`.
class RebaseTest : public ::testing::Test
{
protected:
    const TodoItem a = makeTodoWithID("00000000-0000-0000-0000-00000000000A", QStringLiteral("a"), 100.0);
    const TodoItem b = makeTodoWithID("00000000-0000-0000-0000-00000000000B", QStringLiteral("b"), 100.0);
    const TodoItem c = makeTodoWithID("00000000-0000-0000-0000-00000000000C", QStringLiteral("c"), 100.0);

    static TodoItem edited(TodoItem item, Instant updatedAt, const std::function<void(TodoItem &)> &edit)
    {
        edit(item);
        item.updatedAt = updatedAt;
        return item;
    }
};

TEST_F(RebaseTest, DifferentFieldsEditedOnBothSidesAreBothKept)
{
    const TodoItem mine = edited(a, 200, [](TodoItem &i) { i.title = QStringLiteral("my title"); });
    const TodoItem theirs = edited(a, 300, [](TodoItem &i) { i.notes = QStringLiteral("their notes"); });
    const QList<TodoItem> merged = FileTodoRepository::rebasedItems({a}, {mine}, {theirs});
    ASSERT_EQ(merged.size(), 1);
    EXPECT_EQ(merged[0].title, QStringLiteral("my title"));
    EXPECT_EQ(merged[0].notes, QStringLiteral("their notes"));
    EXPECT_EQ(merged[0].updatedAt, 300);
}

TEST_F(RebaseTest, TheSameFieldEditedOnBothSidesGoesToTheLaterUpdate)
{
    struct Row {
        const char *name;
        Instant mine, theirs;
        const char *expectedTitle;
        Instant expectedUpdatedAt;
    };
    const Row rows[] = {
        {"mine later", 300, 200, "mine", 300},
        {"theirs later", 200, 300, "theirs", 300},
        {"tie goes to the caller", 250, 250, "mine", 250},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const TodoItem mine = edited(a, row.mine, [](TodoItem &i) { i.title = QStringLiteral("mine"); });
        const TodoItem theirs = edited(a, row.theirs, [](TodoItem &i) { i.title = QStringLiteral("theirs"); });
        const QList<TodoItem> merged = FileTodoRepository::rebasedItems({a}, {mine}, {theirs});
        ASSERT_EQ(merged.size(), 1);
        EXPECT_EQ(merged[0].title, QLatin1String(row.expectedTitle));
        EXPECT_EQ(merged[0].updatedAt, row.expectedUpdatedAt);
    }
}

TEST_F(RebaseTest, ListLevelCases)
{
    const TodoItem aEdited = edited(a, 200, [](TodoItem &i) { i.title = QStringLiteral("a edited"); });
    const TodoItem aTheirs = edited(a, 300, [](TodoItem &i) { i.notes = QStringLiteral("theirs"); });
    struct Row {
        const char *name;
        QList<TodoItem> baseline, proposed, current;
        QStringList expected;
    };
    const Row rows[] = {
        {"caller deleted A that another writer edited: gone", {a, b}, {b}, {aTheirs, b}, {QStringLiteral("b")}},
        {"another writer deleted A the caller edited: back", {a, b}, {aEdited, b}, {b}, {QStringLiteral("a edited"), QStringLiteral("b")}},
        {"another writer deleted A the caller left alone: stays deleted", {a, b}, {a, b}, {b}, {QStringLiteral("b")}},
        {"another writer added C: kept after the caller's items", {a}, {a, b}, {c, a}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}},
        {"untouched items keep the file's version", {a}, {a}, {aTheirs}, {QStringLiteral("a")}},
        {"caller's order wins for shared items", {a, b}, {b, a}, {a, b}, {QStringLiteral("b"), QStringLiteral("a")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(titles(FileTodoRepository::rebasedItems(row.baseline, row.proposed, row.current)), row.expected);
    }
}

TEST_F(RebaseTest, AnAddedIDAlreadyInTheFileKeepsTheNewerVersion)
{
    const TodoItem mine = edited(c, 200, [](TodoItem &i) { i.title = QStringLiteral("mine"); });
    const TodoItem newer = edited(c, 300, [](TodoItem &i) { i.title = QStringLiteral("file"); });
    const TodoItem same = edited(c, 200, [](TodoItem &i) { i.title = QStringLiteral("file"); });
    EXPECT_EQ(titles(FileTodoRepository::rebasedItems({}, {mine}, {newer})), QStringList{QStringLiteral("file")});
    EXPECT_EQ(titles(FileTodoRepository::rebasedItems({}, {mine}, {same})), QStringList{QStringLiteral("mine")});
}

TEST_F(RebaseTest, ExtraFieldsMergeAsOneMapAndCompletionReorders)
{
    TodoItem mine = edited(a, 200, [](TodoItem &i) {
        i.extraFields.insert(QStringLiteral("menuBarDotTone"), TodoJSONValue(QStringLiteral("mint")));
        i.isCompleted = true;
    });
    const TodoItem theirs = edited(a, 300, [](TodoItem &i) { i.extraFields.insert(QStringLiteral("x"), TodoJSONValue(1.0)); });
    const QList<TodoItem> merged = FileTodoRepository::rebasedItems({a, b}, {mine, b}, {theirs, b});
    ASSERT_EQ(titles(merged), (QStringList{QStringLiteral("b"), QStringLiteral("a")})) << "completed last";
    EXPECT_TRUE(merged[1].isCompleted);
    EXPECT_EQ(merged[1].extraFields.keys(), QStringList{QStringLiteral("x")}) << "both changed the map: the later wins whole";
}

TEST_F(FileTodoRepositoryTest, SaveMergingChangesRebasesOntoAnotherWritersSave)
{
    const TodoItem a = stored(QStringLiteral("a"));
    repository.save({a});
    const QList<TodoItem> baseline = repository.load();
    FileTodoRepository(repository.filePath()).update([](TodoState &state) {
        state.add(QStringLiteral("theirs"), TodoCategory::general, std::nullopt, std::nullopt, 30, TodoOrigin::manual(), now);
    });
    TodoState mine(baseline);
    mine.setCompleted(a.id, true, now);
    const QList<TodoItem> merged = repository.saveMergingChanges(baseline, mine.items);
    EXPECT_EQ(titles(merged), (QStringList{QStringLiteral("theirs"), QStringLiteral("a")}));
    EXPECT_EQ(repository.load(), merged);
}

// A sync snapshot beside `filePath` whose document carries a deletion of `id`.
void writeSnapshotDeleting(const QString &filePath, const QUuid &id)
{
    const QString device = QStringLiteral("mac-0123456789abcdef0123456789abcdef");
    LocalSyncSnapshotStore(filePath).writeSnapshotLocked(
        {LocalSyncProtocol::currentVersion, device,
         LocalSyncDocument{LocalSyncProtocol::currentVersion, 2, device, {}, {{id, 700'000'000, QStringLiteral("phone-1")}}}});
}

TEST_F(FileTodoRepositoryTest, ATodoBroughtBackUnderAnIDTheSyncDeletedGetsANewOne)
{
    // The sync carries A's deletion. Each row brings A back into a file
    // without it (an import, an edit of a todo deleted meanwhile, an update):
    // A is written under a new id, decided under the lock, and journalled
    // so. Todos the file holds keep theirs, and so does the sync's own writer.
    const TodoItem a = makeTodo(QStringLiteral("a"));
    const TodoItem b = makeTodo(QStringLiteral("b"));
    const TodoItem editedA = editedTodo(a, 200, [](TodoItem &item) { item.notes = QStringLiteral("edited"); });
    const auto recording = [&] {
        return repository.recordingChanges(TodoChangeJournal::Source::commandLine, QStringLiteral("import"), [] { return now; });
    };
    const struct {
        const char *name;
        std::function<QList<TodoItem>(const FileTodoRepository &)> write;
    } rows[] = {
        {"merge adding it", [&](const FileTodoRepository &r) { return r.saveMergingChanges({b}, {b, a}); }},
        {"merge editing it after a deletion", [&](const FileTodoRepository &r) { return r.saveMergingChanges({a, b}, {editedA, b}); }},
        {"merge onto the list unchanged", [&](const FileTodoRepository &r) { return r.saveMergingChanges({b}, {a, b}); }},
        {"update inserting it", [&](const FileTodoRepository &r) { return r.update([&](TodoState &state) { state.insert(a); }); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(TodoChangeJournal::pathFor(repository.filePath()));
        repository.save({b});
        writeSnapshotDeleting(repository.filePath(), a.id);
        const QList<TodoItem> written = row.write(recording());
        ASSERT_EQ(written.size(), 2);
        const auto back = std::find_if(written.begin(), written.end(), [](const TodoItem &item) { return item.title == QStringLiteral("a"); });
        ASSERT_NE(back, written.end());
        EXPECT_NE(back->id, a.id);
        EXPECT_TRUE(std::any_of(written.begin(), written.end(), [&](const TodoItem &item) { return item.id == b.id; }));
        EXPECT_EQ(repository.load(), written);
        const QList<TodoChangeJournal::Entry> journal = TodoChangeJournal(repository.filePath()).entries();
        ASSERT_EQ(journal.size(), 1);
        ASSERT_EQ(journal[0].changes.size(), 1);
        EXPECT_EQ(journal[0].changes[0].id, back->id);
    }

    repository.save({b});
    const QList<TodoItem> kept = repository.keepingSyncIDs().saveMergingChanges({b}, {b, a});
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const TodoItem &item) { return item.id == a.id; }));
}

TEST_F(FileTodoRepositoryTest, ReplaceIfUnchangedLeavesAFileEvenForAnEmptyList)
{
    // A sync commit of an empty list into no file at all: the file exists
    // afterwards, as the snapshot written next relies on.
    ASSERT_FALSE(QFileInfo::exists(repository.filePath()));
    EXPECT_TRUE(repository.replaceIfUnchanged({}, {}));
    EXPECT_TRUE(QFileInfo::exists(repository.filePath()));
    EXPECT_TRUE(repository.load().isEmpty());
}

TEST_F(FileTodoRepositoryTest, ATodoFileThatIsALinkIsWrittenWhereItLeads)
{
    // todos.json links into another folder: a write replaces the file it
    // leads to and leaves the link; a link to a file not there yet makes it.
    const QString target = folder.path(QStringLiteral("synced/real.json"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    ASSERT_EQ(::symlink("synced/real.json", QFile::encodeName(repository.filePath()).constData()), 0);
    repository.save({makeTodo(QStringLiteral("first"))});
    EXPECT_TRUE(QFileInfo(repository.filePath()).isSymLink());
    EXPECT_EQ(titles(FileTodoRepository(target).load()), QStringList{QStringLiteral("first")});
    repository.update([](TodoState &state) { state.add(QStringLiteral("second"), TodoCategory::general, std::nullopt, std::nullopt, 30, TodoOrigin::manual(), now); });
    EXPECT_TRUE(QFileInfo(repository.filePath()).isSymLink());
    EXPECT_EQ(titles(FileTodoRepository(target).load()), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(QDir(folder.path(QStringLiteral("synced"))).entryList({QStringLiteral(".real.json.tmp-*")}, QDir::Files | QDir::Hidden),
              QStringList())
        << "no temporary left beside the target";
}

TEST_F(FileTodoRepositoryTest, ALockHeldByAnotherProgramIsWaitedForAtMostTheRepositorysWait)
{
    // Another program keeps the lock: each operation gives up after the
    // repository's wait with TodoFileBusyError, having written nothing.
    using namespace std::chrono_literals;
    repository.save({makeTodo(QStringLiteral("a"))});
    const QByteArray before = readFile(repository.filePath());
    LockHoldingProcess holder(repository.filePath(), 10);
    ASSERT_TRUE(holder.holds());
    const FileTodoRepository impatient = repository.waitingForLock(200ms);
    EXPECT_EQ(impatient.lockWait(), 200ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(impatient.load(), TodoFileBusyError);
    EXPECT_THROW(impatient.saveMergingChanges({}, {makeTodo(QStringLiteral("b"))}), TodoFileBusyError);
    EXPECT_THROW(repository.waitingForLock(0ms).loadWithoutWriting(), TodoFileBusyError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(readFile(repository.filePath()), before);
    holder.release();
    EXPECT_EQ(titles(impatient.load()), QStringList{QStringLiteral("a")});
}

TEST_F(FileTodoRepositoryTest, ALoneSurrogateEscapeCostsOnlyThatCharacter)
{
    // Another program wrote half of a surrogate pair as an escape: that one
    // character reads as U+FFFD, every todo and the rest of its text stay.
    writeFile(repository.filePath(), R"([
        {"id": "00000000-0000-0000-0000-000000000001", "title": "cut \ud83d here", "isCompleted": false, "createdAt": "0"},
        {"id": "00000000-0000-0000-0000-000000000002", "title": "low \udc00 alone, pair \ud83d\ude00 kept", "isCompleted": false, "createdAt": "0"},
        {"id": "00000000-0000-0000-0000-000000000003", "title": "plain \\ud800 text", "isCompleted": false, "createdAt": "0"}
    ])");
    EXPECT_EQ(titles(repository.load()), (QStringList{QStringLiteral("cut \uFFFD here"),
                                                      QStringLiteral("low \uFFFD alone, pair 😀 kept"),
                                                      QStringLiteral("plain \\ud800 text")}));
}

// ---- Adding a todo: spliced into the bytes our writer left, or the full path ----

class InsertNewTest : public ::testing::Test
{
protected:
    // Adds take the splice wherever the write mark allows.
    TestFolder spliced;
    // The same start, its mark removed before every add: the full path.
    TestFolder full;

    static FileTodoRepository recording(const QString &file)
    {
        return FileTodoRepository(file).recordingChanges(TodoChangeJournal::Source::commandLine, QStringLiteral("add"),
                                                         [] { return now; });
    }
    static QString markOf(const QString &file) { return TodoFileWriteMark::pathFor(file); }
    static std::optional<qsizetype> matchingMark(const QString &file)
    {
        if (!QFileInfo::exists(file) || !QFileInfo::exists(markOf(file)))
            return std::nullopt;
        return TodoFileWriteMark::openItemsEnd(readFile(file), readFile(markOf(file)));
    }
    // Copies the todo file as `spliced` has it into `full`, without the mark.
    void copyToFull()
    {
        QFile::remove(full.todoFile());
        if (QFileInfo::exists(spliced.todoFile()))
            writeFile(full.todoFile(), readFile(spliced.todoFile()));
    }
    // The todo the command-line tool makes for `title`, with a fixed id.
    static TodoItem newTodo(int n, const QString &title)
    {
        TodoItem item = makeTodoWithID(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')).toLatin1().constData(), title);
        item.createdAt = item.updatedAt = now;
        return item;
    }
    // Adds `item` in both folders; the files, journals and answers must agree.
    void addInBoth(const TodoItem &item)
    {
        QFile::remove(markOf(full.todoFile()));
        const std::optional<TodoItem> fromSplice = recording(spliced.todoFile()).insertNew(item, QStringLiteral("2026-12-13"));
        const std::optional<TodoItem> fromFull = recording(full.todoFile()).insertNew(item, QStringLiteral("2026-12-13"));
        EXPECT_EQ(fromSplice, fromFull);
        EXPECT_EQ(readFile(spliced.todoFile()), readFile(full.todoFile()));
        EXPECT_EQ(readFile(TodoChangeJournal::pathFor(spliced.todoFile())), readFile(TodoChangeJournal::pathFor(full.todoFile())));
    }
};

QString longKoreanTitle()
{
    return QStringLiteral("분기 보고서 초안을 팀장님께 보내기 전에 \"숫자\"와 \\경로\\를 다시 확인하기\t😀 ").repeated(8) + u'\x01';
}

TodoItem withExtraKeys(TodoItem item)
{
    item.extraFields.insert(QStringLiteral("_private"), TodoJSONValue(QStringLiteral("키 값")));
    item.extraFields.insert(QStringLiteral("aardvark"), TodoJSONValue(1e20));
    item.extraFields.insert(QStringLiteral("zebra"), TodoJSONValue(TodoJSONValue::Object{{QStringLiteral("j"), TodoJSONValue(0.1)}}));
    return item;
}

TEST_F(InsertNewTest, ASplicedAddWritesTheFullPathsBytesAndJournal)
{
    // Given files our writer left (a table of lists), each of three adds in a row takes the splice and writes what the full path writes.
    TodoItem korean = makeTodo(longKoreanTitle());
    korean.notes = QStringLiteral("첫 줄\n둘째 줄");
    korean.project = QStringLiteral("회사");
    QList<TodoItem> hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append(makeTodo(QStringLiteral("할 일 %1").arg(i), 100.0, i % 5 == 2));
    const struct Row {
        const char *name;
        std::optional<QList<TodoItem>> start; // none: no file
    } rows[] = {
        {"missing", std::nullopt},
        {"empty", QList<TodoItem>{}},
        {"one open", QList<TodoItem>{makeTodo(QStringLiteral("a"))}},
        {"only completed", QList<TodoItem>{makeTodo(QStringLiteral("a"), 100, true), makeTodo(QStringLiteral("b"), 100, true)}},
        {"mixed", QList<TodoItem>{makeTodo(QStringLiteral("a")), makeTodo(QStringLiteral("b")), makeTodo(QStringLiteral("c"), 100, true),
                                  makeTodo(QStringLiteral("d"), 100, true)}},
        {"long Korean titles and escapes", QList<TodoItem>{korean, makeTodo(longKoreanTitle(), 100, true)}},
        {"extra and private keys", QList<TodoItem>{withExtraKeys(makeTodo(QStringLiteral("a"))),
                                                   withExtraKeys(makeTodo(QStringLiteral("b"), 100, true))}},
        {"100 todos", TodoState(hundred).items},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const TestFolder *folder : {&spliced, &full}) {
            QFile::remove(folder->todoFile());
            QFile::remove(TodoChangeJournal::pathFor(folder->todoFile()));
            if (row.start)
                FileTodoRepository(folder->todoFile()).save(*row.start);
        }
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(matchingMark(spliced.todoFile()).has_value(), row.start.has_value() || n > 1) << "add " << n << " splices";
            TodoItem item = newTodo(n, n == 2 ? longKoreanTitle() : QStringLiteral("새 할 일 %1").arg(n));
            if (n == 3)
                item = withExtraKeys(item);
            addInBoth(item);
        }
        EXPECT_EQ(FileTodoRepository(spliced.todoFile()).load().size(), (row.start ? row.start->size() : 0) + 3);
    }
}

TEST_F(InsertNewTest, AMatchingMarkIsTrustedWithoutDecodingTheFile)
{
    // Given bytes that would not decode but match their mark, the add splices without reading them as todos: nothing was decoded.
    FileTodoRepository(spliced.todoFile()).save({makeTodo(QStringLiteral("a")), makeTodo(QStringLiteral("b"), 100, true)});
    const std::optional<qsizetype> end = matchingMark(spliced.todoFile());
    ASSERT_TRUE(end);
    const QByteArray broken = readFile(spliced.todoFile()).replace("\"title\": \"b\"", "\"title\": \"b");
    writeFile(spliced.todoFile(), broken);
    writeFile(markOf(spliced.todoFile()), TodoFileWriteMark::of({broken}, *end));
    EXPECT_THROW(FileTodoRepository(spliced.todoFile()).load(), TodoCodingError);

    const TodoItem item = newTodo(1, QStringLiteral("new"));
    ASSERT_TRUE(recording(spliced.todoFile()).insertNew(item, QStringLiteral("2026-12-13")));
    const std::optional<TodoDocumentCoding::SplicedDocument> expected = TodoDocumentCoding::withOpenItemAdded({broken, *end}, item);
    ASSERT_TRUE(expected);
    EXPECT_EQ(readFile(spliced.todoFile()), expected->bytes());
    EXPECT_EQ(matchingMark(spliced.todoFile()), expected->openItemsEnd) << "the new bytes carry their own mark";
}

TEST_F(InsertNewTest, AFileOrMarkNotAsOurWriterLeftThemTakesTheFullPath)
{
    // Given a file changed after our write, a list that was not normalised or migrated, or a mark torn, garbage, stale or unreadable, the add takes the full path and writes what it writes.
    const TodoItem open = makeTodo(QStringLiteral("open"));
    const TodoItem done = makeTodo(QStringLiteral("done"), 100, true);
    const auto save = [&](const QList<TodoItem> &items) { FileTodoRepository(spliced.todoFile()).save(items); };
    const auto editFile = [&](const QString &path, const std::function<void(QByteArray &)> &edit) {
        QByteArray bytes = readFile(path);
        edit(bytes);
        writeFile(path, bytes);
    };
    TodoItem legacy = makeTodo(QStringLiteral("legacy"));
    legacy.category = TodoCategory::today;
    const std::pair<const char *, std::function<void()>> rows[] = {
        {"changed by another writer, same size",
         [&] {
             save({open, done});
             editFile(spliced.todoFile(), [](QByteArray &b) { b.replace("\"isPinned\": false,", "\"isPinned\":false ,"); });
         }},
        {"completed before open, as save() was given it",
         [&] {
             save({open, done});
             save({done, open});
         }},
        {"todos still to migrate", [&] { save({open, legacy, done}); }},
        {"a torn mark", [&] { save({open, done}); editFile(markOf(spliced.todoFile()), [](QByteArray &b) { b.chop(b.size() / 2); }); }},
        {"a garbage mark", [&] { save({open, done}); writeFile(markOf(spliced.todoFile()), "garbage\n"); }},
        {"a mark with another offset",
         [&] {
             save({open, done});
             editFile(markOf(spliced.todoFile()), [](QByteArray &b) { b[b.size() - 2] = b[b.size() - 2] == '1' ? '2' : '1'; });
         }},
        {"a mark from older bytes",
         [&] {
             save({open, done});
             const QByteArray older = readFile(markOf(spliced.todoFile()));
             save({open, makeTodo(QStringLiteral("another")), done});
             writeFile(markOf(spliced.todoFile()), older);
         }},
        {"a mark that is a folder",
         [&] {
             save({open, done});
             QFile::remove(markOf(spliced.todoFile()));
             QDir().mkpath(markOf(spliced.todoFile()));
         }},
    };
    for (const auto &[name, arrange] : rows) {
        SCOPED_TRACE(name);
        for (const TestFolder *folder : {&spliced, &full}) {
            QDir(markOf(folder->todoFile())).removeRecursively();
            QFile::remove(markOf(folder->todoFile()));
            QFile::remove(TodoChangeJournal::pathFor(folder->todoFile()));
        }
        arrange();
        copyToFull();
        EXPECT_FALSE(QFileInfo(markOf(spliced.todoFile())).isFile() && matchingMark(spliced.todoFile()));
        addInBoth(newTodo(1, QStringLiteral("new")));
        const QList<TodoItem> items = FileTodoRepository(spliced.todoFile()).load();
        EXPECT_EQ(items, TodoState(items).items) << "stored normalised";
        EXPECT_TRUE(std::none_of(items.begin(), items.end(), LegacyTodoMigration::needsMigration)) << "and migrated";
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const TodoItem &item) { return item.title == QStringLiteral("new"); }));
    }
}

TEST_F(InsertNewTest, AForgedMarkNeverSplicesInsideATodo)
{
    // Given a mark with the right hash (anyone can compute it) but an offset
    // that is no place between two todos, the add takes the full path and
    // the file reads back with every todo.
    FileTodoRepository(spliced.todoFile()).save({withExtraKeys(makeTodo(QStringLiteral("a"))), makeTodo(QStringLiteral("b")),
                                                 makeTodo(QStringLiteral("c"), 100, true)});
    const QByteArray bytes = readFile(spliced.todoFile());
    const std::pair<const char *, qsizetype> rows[] = {
        {"between two keys of a todo", bytes.indexOf(",\n        \"category\"")},
        {"after a nested object", bytes.indexOf("\n        }") + 10},
        {"inside the first todo", bytes.indexOf("\n        \"_private\"")},
        {"before the last key of a todo", bytes.lastIndexOf(",\n        \"updatedAt\"")},
    };
    for (const auto &[name, offset] : rows) {
        SCOPED_TRACE(name);
        ASSERT_GT(offset, 1);
        writeFile(spliced.todoFile(), bytes);
        writeFile(markOf(spliced.todoFile()), TodoFileWriteMark::of({bytes}, offset));
        ASSERT_EQ(matchingMark(spliced.todoFile()), offset) << "the forged mark matches";
        ASSERT_TRUE(recording(spliced.todoFile()).insertNew(newTodo(1, QStringLiteral("new")), QStringLiteral("2026-12-13")));
        EXPECT_EQ(titles(FileTodoRepository(spliced.todoFile()).load()),
                  (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("new"), QStringLiteral("c")}));
    }
}

TEST_F(InsertNewTest, ATodoWhoseIDIsInTheFileOrWithoutTitleIsRefusedAsInsertRefusesIt)
{
    // Given a todo whose id the file already holds, or whose title is blank, nothing is written and none comes back, spliced or not.
    const TodoItem a = newTodo(1, QStringLiteral("a"));
    FileTodoRepository(spliced.todoFile()).save({a});
    const QByteArray before = readFile(spliced.todoFile());
    ASSERT_TRUE(matchingMark(spliced.todoFile()));
    for (const TodoItem &item : {newTodo(1, QStringLiteral("same id")), newTodo(2, QStringLiteral("  "))}) {
        SCOPED_TRACE(item.title.toStdString());
        EXPECT_EQ(recording(spliced.todoFile()).insertNew(item, QString()), std::nullopt);
        EXPECT_EQ(readFile(spliced.todoFile()), before);
        EXPECT_FALSE(QFileInfo::exists(TodoChangeJournal::pathFor(spliced.todoFile())));
    }
}

TEST_F(InsertNewTest, ASplicedAddThatFailsLeavesTheFileAndItsMarkAsTheyWere)
{
    // Given a spliced add failing at any step up to the rename, the old bytes stay and still match their mark; a failed folder sync keeps the add and journals it.
    FileTodoRepository(spliced.todoFile()).save({makeTodo(QStringLiteral("a"))});
    const QByteArray before = readFile(spliced.todoFile());
    for (const Operation step : {Operation::createTemporary, Operation::writeTemporary, Operation::syncTemporary, Operation::rename}) {
        SCOPED_TRACE(::name(step));
        FaultyFileSystem files(FaultyFileSystem::failingAt(step, 1, ENOSPC));
        EXPECT_THROW(FileTodoRepository(spliced.todoFile(), files).insertNew(newTodo(1, QStringLiteral("new")), QString()), PosixError);
        EXPECT_EQ(readFile(spliced.todoFile()), before);
        EXPECT_TRUE(matchingMark(spliced.todoFile()));
    }
    FaultyFileSystem files(FaultyFileSystem::failingAt(Operation::syncFolder, 1, EIO));
    const FileTodoRepository failing = FileTodoRepository(spliced.todoFile(), files)
                                           .recordingChanges(TodoChangeJournal::Source::commandLine, QStringLiteral("add"), [] { return now; });
    EXPECT_THROW(failing.insertNew(newTodo(1, QStringLiteral("new")), QString()), DurabilityUnconfirmedError);
    EXPECT_EQ(titles(FileTodoRepository(spliced.todoFile()).load()), (QStringList{QStringLiteral("a"), QStringLiteral("new")}));
    const QList<TodoChangeJournal::Entry> entries = TodoChangeJournal(spliced.todoFile()).entries();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].changes, (QList<TodoChange>{{newTodo(1, QStringLiteral("new")).id, std::nullopt, newTodo(1, QStringLiteral("new"))}}));
}

} // namespace
