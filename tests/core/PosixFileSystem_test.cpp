#include "PosixFileSystem.h"

#include "FaultyFileSystem.h"
#include "PosixError.h"
#include "TodoFileBusyError.h"
#include "TodoTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's file system on real files in a fresh folder.
class PosixFileSystemTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return folder.path(name); }

    static mode_t modeOf(const QString &path)
    {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return info.st_mode & 07777;
    }

    // Everything in the folder but the given names.
    QStringList leftovers(const QStringList &expected = {}) const
    {
        QStringList names = QDir(path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : expected)
            names.removeAll(name);
        return names;
    }

    TestFolder folder;
    PosixFileSystem files;
};

TEST_F(PosixFileSystemTest, ReadIfExistsTellsAMissingFileFromOneThatCannotBeRead)
{
    // Given each kind of thing at a path, a read gives its bytes, nothing, or the system's error.
    writeFile(path(QStringLiteral("full")), "내용");
    writeFile(path(QStringLiteral("empty")), "");
    QDir().mkpath(path(QStringLiteral("folder")));
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path(QStringLiteral("dangling"))).constData()), 0);
    struct Row {
        const char *name;
        std::optional<QByteArray> expected;
        int error; // thrown instead, when not 0
    } rows[] = {
        {"full", QByteArray("내용"), 0},
        {"empty", QByteArray(), 0},
        {"missing", std::nullopt, 0},
        {"missing-folder/file", std::nullopt, 0},
        {"dangling", std::nullopt, ENOENT},
        {"folder", std::nullopt, EISDIR},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString target = path(QLatin1String(row.name));
        if (!row.error) {
            EXPECT_EQ(files.readIfExists(target), row.expected);
            continue;
        }
        try {
            files.readIfExists(target);
            ADD_FAILURE() << "read";
        } catch (const PosixError &error) {
            EXPECT_EQ(error.code(), row.error);
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(target)) << error.what();
        }
    }
}

TEST_F(PosixFileSystemTest, OnlyARegularFileIsReadAndOnlyUpToTheLimit)
{
    // Given a FIFO, a link to an endless device and a file over the limit, a read fails at once with a clear error.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("fifo"))).constData(), 0600), 0);
    ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path(QStringLiteral("zero"))).constData()), 0);
    writeFile(path(QStringLiteral("large")), "");
    // Sparse: takes no room on the disk.
    ASSERT_EQ(::truncate(QFile::encodeName(path(QStringLiteral("large"))).constData(), FileSystem::maximumReadBytes + 1), 0);
    struct Row {
        const char *name;
        int error;
        const char *reason;
    } rows[] = {
        {"fifo", EINVAL, "not a regular file"},
        {"zero", EINVAL, "not a regular file"},
        {"large", EFBIG, "larger than 268435456 bytes"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString target = path(QLatin1String(row.name));
        try {
            files.readIfExists(target);
            ADD_FAILURE() << "read";
        } catch (const PosixError &error) {
            EXPECT_EQ(error.code(), row.error);
            EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("read failed for %1: %2").arg(target, QLatin1String(row.reason)));
        }
    }
}

TEST_F(PosixFileSystemTest, RemoveStaleTemporariesTakesOnlyTheTargetsTemporaries)
{
    // Given temporaries of killed writers beside the target and files that only look alike, only the temporaries go.
    const QStringList temporaries{QStringLiteral(".todos.json.tmp-a1B2c3"), QStringLiteral(".todos.json.tmp-ZZZZZZ")};
    const QStringList lookalikes{
        QStringLiteral(".todos.json.tmp-a1B2c"), QStringLiteral(".todos.json.tmp-a1B2c34"),
        QStringLiteral(".todos.json.tmp-a1B2c_"), QStringLiteral("todos.json.tmp-a1B2c3"),
        QStringLiteral(".other.json.tmp-a1B2c3"), QStringLiteral("..todos.json.local-sync-v3.json.tmp-a1B2c3"),
        QStringLiteral("todos.json"),
    };
    for (const QString &name : temporaries + lookalikes)
        writeFile(path(name), "x");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral(".todos.json.tmp-folder"))));
    ASSERT_EQ(::symlink("todos.json", QFile::encodeName(path(QStringLiteral(".todos.json.tmp-link00"))).constData()), 0);

    files.removeStaleTemporaries(path(QStringLiteral("todos.json")));

    QStringList kept = lookalikes + QStringList{QStringLiteral(".todos.json.tmp-folder"), QStringLiteral(".todos.json.tmp-link00")};
    EXPECT_EQ(leftovers(kept), QStringList());
    for (const QString &name : kept)
        EXPECT_TRUE(QFileInfo::exists(path(name))) << name.toStdString();
    files.removeStaleTemporaries(path(QStringLiteral("missing/todos.json"))); // no folder: nothing to do, no error
}

TEST_F(PosixFileSystemTest, FoldersAndFilesOfOursArePrivateWhateverTheUmaskButANewTodoFileFollowsIt)
{
    // Given each umask, new folders are 0700 and the lock file and written files 0600; a new todo file gets 0666 less the umask.
    for (const mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(testing::Message() << std::oct << mask);
        const QString base = path(QString::number(mask, 8));
        const mode_t oldMask = ::umask(mask);
        files.createFolder(base + QStringLiteral("/a/b"));
        files.lockTodoFile(base + QStringLiteral("/a/b/todos.json")).reset();
        files.writeAtomically(base + QStringLiteral("/a/b/side.json"), "x");
        files.writeAtomically(base + QStringLiteral("/a/b/todos.json"), "[]", FileSystem::FileMode::keepingOrUserDefault());
        ::umask(oldMask);
        for (const char *folderName : {"", "/a", "/a/b"})
            EXPECT_EQ(modeOf(base + QLatin1String(folderName)), 0700u) << folderName;
        EXPECT_EQ(modeOf(base + QStringLiteral("/a/b/.todos.json.lock")), 0600u);
        EXPECT_EQ(modeOf(base + QStringLiteral("/a/b/side.json")), 0600u);
        EXPECT_EQ(modeOf(base + QStringLiteral("/a/b/todos.json")), 0666u & ~mask);
    }
    // An existing folder keeps its mode.
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("0"))).constData(), 0755), 0);
    files.createFolder(path(QStringLiteral("0/a/c")));
    EXPECT_EQ(modeOf(path(QStringLiteral("0"))), 0755u);
}

TEST_F(PosixFileSystemTest, WriteAtomicallyReplacesTheFileAndKeepsItsMode)
{
    // Given a new file, a rewrite, a narrowed file and an explicit mode, the contents land whole with the right mode and no temporary stays.
    const QString target = path(QStringLiteral("todos.json"));
    const mode_t oldMask = ::umask(077);
    files.writeAtomically(target, "first");
    ::umask(oldMask);
    EXPECT_EQ(readFile(target), QByteArray("first"));
    EXPECT_EQ(modeOf(target), 0600u) << "private whatever the umask";

    const std::optional<FileSystem::Stamp> before = files.stamp(target);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0600), 0);
    files.writeAtomically(target, "again");
    EXPECT_EQ(readFile(target), QByteArray("again"));
    EXPECT_EQ(modeOf(target), 0600u) << "a rewrite keeps the file's mode";
    const std::optional<FileSystem::Stamp> after = files.stamp(target);
    ASSERT_TRUE(before && after);
    EXPECT_NE(after->inode, before->inode) << "a new file took the old one's place";
    EXPECT_EQ(after->size, 5);

    files.writeAtomically(target, "mode", 0640);
    EXPECT_EQ(modeOf(target), 0640u);
    EXPECT_EQ(leftovers({QStringLiteral("todos.json")}), QStringList());
}

TEST_F(PosixFileSystemTest, AFailedWriteLeavesTheTargetAndNoTemporary)
{
    // Given a target whose folder is missing, and one that is a folder, the write fails with the system's error and leaves all as it was.
    EXPECT_THROW(files.writeAtomically(path(QStringLiteral("missing/todos.json")), "x"), PosixError);

    const QString occupied = path(QStringLiteral("occupied"));
    writeFile(path(QStringLiteral("occupied/inside")), "kept");
    try {
        files.writeAtomically(occupied, "x");
        ADD_FAILURE() << "renamed a file over a folder";
    } catch (const PosixError &error) {
        EXPECT_EQ(error.code(), EISDIR);
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("rename failed for ") + occupied)) << error.what();
    }
    EXPECT_EQ(readFile(path(QStringLiteral("occupied/inside"))), QByteArray("kept"));
    EXPECT_EQ(leftovers({QStringLiteral("occupied")}), QStringList()) << "the temporary was removed";
}

TEST_F(PosixFileSystemTest, StampRemoveAndCreateFolder)
{
    // Given files and folders made and removed, stamps follow them and removal takes a folder with its contents.
    EXPECT_FALSE(files.stamp(path(QStringLiteral("a"))));
    files.createFolder(path(QStringLiteral("a/b/c")));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("a/b/c"))).isDir());
    files.createFolder(path(QStringLiteral("a/b/c"))); // already there: no error
    writeFile(path(QStringLiteral("a/b/c/file")), "12345");
    ASSERT_TRUE(files.stamp(path(QStringLiteral("a/b/c/file"))));
    EXPECT_EQ(files.stamp(path(QStringLiteral("a/b/c/file")))->size, 5);

    files.removeIfExists(path(QStringLiteral("a/b")));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("a/b"))));
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("a"))).isDir());
    files.removeIfExists(path(QStringLiteral("a/b"))); // gone already: no error

    writeFile(path(QStringLiteral("blocker")), "a file where a folder should be");
    try {
        files.createFolder(path(QStringLiteral("blocker/inside")));
        ADD_FAILURE() << "made a folder inside a file";
    } catch (const PosixError &error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Folder creation failed for "))) << error.what();
    }
}

TEST_F(PosixFileSystemTest, TheTodoFileLockMakesItsFileAndExcludesOtherThreads)
{
    // Given a todo file in a missing folder, locking makes the folder and a private lock file, and a second locker waits for the first.
    const QString todoFile = path(QStringLiteral("a/todos.json"));
    std::unique_ptr<FileSystem::Lock> held = files.lockTodoFile(todoFile);
    EXPECT_EQ(modeOf(path(QStringLiteral("a/.todos.json.lock"))), 0600u);
    EXPECT_FALSE(QFileInfo::exists(todoFile));

    std::atomic<bool> secondHeld = false;
    std::thread second([&] {
        const std::unique_ptr<FileSystem::Lock> lock = files.lockTodoFile(todoFile);
        secondHeld = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(secondHeld) << "both held the lock";
    held.reset();
    second.join();
    EXPECT_TRUE(secondHeld);
}

TEST_F(PosixFileSystemTest, LockFailuresCarryThePosixText)
{
    // Given a lock file that cannot be opened (a folder in its place) and a folder that cannot be made, locking fails with the system's text.
    writeFile(path(QStringLiteral("blocker")), "a file where a folder should be");
    EXPECT_THROW(files.lockTodoFile(path(QStringLiteral("blocker/todos.json"))), PosixError);

    const QString lockFile = path(QStringLiteral(".todos.json.lock"));
    ASSERT_TRUE(QDir().mkpath(lockFile));
    try {
        files.lockTodoFile(path(QStringLiteral("todos.json")));
        FAIL() << "opened a folder as the lock file";
    } catch (const PosixError &error) {
        const QString expected = QStringLiteral("Todo file open failed for %1: ").arg(lockFile);
        EXPECT_TRUE(QString::fromStdString(error.what()).startsWith(expected)) << error.what();
        EXPECT_EQ(error.code(), EISDIR);
    }
    // Nothing stays held after a failure.
    ASSERT_TRUE(QDir().rmdir(lockFile));
    EXPECT_NO_THROW(files.lockTodoFile(path(QStringLiteral("todos.json"))));
}

TEST_F(PosixFileSystemTest, SideFilesAreRegularFilesOfOurOwnAndNothingWaitsOnThem)
{
    // Each row: what stands where a lock file or an appended file (the
    // change journal, the write mark) goes. Each step refuses it at once,
    // never waiting for a FIFO's other end, never following a link (one that
    // leads nowhere used to make the lock spin forever), never writing
    // through one.
    writeFile(path(QStringLiteral("victim")), "untouched");
    const auto makeFifo = [](const QString &at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; };
    const auto makeLink = [](const char *target) {
        return [target](const QString &at) { return ::symlink(target, QFile::encodeName(at).constData()) == 0; };
    };
    const struct {
        const char *name;
        std::function<bool(const QString &)> make;
        int error;
    } rows[] = {
        {"FIFO", makeFifo, EINVAL},
        {"link that leads nowhere", makeLink("nowhere"), ELOOP},
        {"link to a file", makeLink("victim"), ELOOP},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TestFolder scratch;
        const QString todoFile = scratch.path(QStringLiteral("todos.json"));
        const QString side = scratch.path(QStringLiteral("side"));
        ASSERT_TRUE(row.make(scratch.path(QStringLiteral(".todos.json.lock"))));
        ASSERT_TRUE(row.make(side));
        writeFile(scratch.path(QStringLiteral("victim")), "untouched");
        const auto started = std::chrono::steady_clock::now();
        try {
            files.lockTodoFile(todoFile);
            ADD_FAILURE() << "locked";
        } catch (const PosixError &error) {
            EXPECT_EQ(error.code(), row.error) << error.what();
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Todo file open failed for "))) << error.what();
        }
        try {
            files.openForAppending(side)->append("written");
            ADD_FAILURE() << "opened";
        } catch (const PosixError &error) {
            EXPECT_EQ(error.code(), row.error) << error.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
        EXPECT_EQ(readFile(scratch.path(QStringLiteral("victim"))), "untouched");
    }
}

TEST_F(PosixFileSystemTest, LockHeldByAnotherProcessIsWaitedForAtMostTheGivenTime)
{
    // Another process holds the lock: a locker waits the time it was given
    // (none: one try), then gives up with TodoFileBusyError, holding nothing;
    // once the holder lets go, the lock is taken as usual.
    using namespace std::chrono_literals;
    const QString todoFile = path(QStringLiteral("todos.json"));
    LockHoldingProcess holder(todoFile, 10);
    ASSERT_TRUE(holder.holds());
    for (const std::chrono::milliseconds wait : {0ms, 300ms}) {
        SCOPED_TRACE(wait.count());
        const auto started = std::chrono::steady_clock::now();
        try {
            files.lockTodoFile(todoFile, FileSystem::LockUse::write, wait);
            ADD_FAILURE() << "locked while another process held the lock";
        } catch (const TodoFileBusyError &error) {
            EXPECT_EQ(error.waited(), wait);
            EXPECT_EQ(error.code(), EWOULDBLOCK);
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(
                QStringLiteral("Todo file lockf failed for %1: ").arg(path(QStringLiteral(".todos.json.lock")))))
                << error.what();
        }
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_GE(waited, wait);
        EXPECT_LT(waited, wait + 2s);
    }
    holder.release();
    EXPECT_TRUE(files.lockTodoFile(todoFile, FileSystem::LockUse::write, 0ms)->holdsFileLock());
}

TEST_F(PosixFileSystemTest, LinkedFileFollowsEveryLinkToItsEnd)
{
    // A chain of links, relative and absolute, ends at the file it names
    // (which need not exist); a path that is no link is itself; a loop throws.
    QDir().mkpath(path(QStringLiteral("real")));
    const auto link = [this](const QString &target, const char *at) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(QString::fromLatin1(at))).constData()), 0);
    };
    link(QStringLiteral("real/todos.json"), "relative");
    link(path(QStringLiteral("relative")), "absolute");
    link(QStringLiteral("loop-b"), "loop-a");
    link(QStringLiteral("loop-a"), "loop-b");
    EXPECT_EQ(QFileInfo(files.linkedFile(path(QStringLiteral("absolute")))).absoluteFilePath(),
              path(QStringLiteral("real/todos.json")));
    EXPECT_EQ(files.linkedFile(path(QStringLiteral("plain.json"))), path(QStringLiteral("plain.json")));
    try {
        files.linkedFile(path(QStringLiteral("loop-a")));
        ADD_FAILURE() << "followed a loop";
    } catch (const PosixError &error) {
        EXPECT_EQ(error.code(), ELOOP);
    }
}

TEST_F(PosixFileSystemTest, ReadTailTakesTheEndOfAFileOfAnySize)
{
    // A sparse file far past what readIfExists takes: its tail is read; a
    // short file whole; nothing at the path is none.
    const QString big = path(QStringLiteral("big"));
    writeFile(big, "");
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(FileSystem::maximumReadBytes + 10));
        ASSERT_TRUE(file.seek(FileSystem::maximumReadBytes + 10));
        file.write("tail end");
    }
    EXPECT_THROW(files.readIfExists(big), PosixError);
    EXPECT_EQ(files.readTailIfExists(big, 8), "tail end");
    EXPECT_EQ(files.readTailIfExists(big, 12), QByteArray(4, '\0') + "tail end");
    writeFile(path(QStringLiteral("short")), "short");
    EXPECT_EQ(files.readTailIfExists(path(QStringLiteral("short")), 100), "short");
    EXPECT_EQ(files.readTailIfExists(path(QStringLiteral("missing")), 100), std::nullopt);
}

TEST_F(PosixFileSystemTest, AReplaceWithoutSyncingLandsWholeWithoutFlushingAndLeavesNothingOnFailure)
{
    // Given the quick replacement of a cache file, it lands whole with its mode through a closed (never synced) temporary, and a failed step leaves the old file.
    const QString target = path(QStringLiteral("cache"));
    files.replaceWithoutSyncing(target, {"one ", "two"}, FileSystem::FileMode(0640));
    EXPECT_EQ(readFile(target), QByteArray("one two"));
    EXPECT_EQ(modeOf(target), 0640u);

    FaultyFileSystem recorded({}, files);
    recorded.replaceWithoutSyncing(target, {"three"});
    EXPECT_EQ(readFile(target), QByteArray("three"));
    QList<FaultyFileSystem::Operation> steps;
    for (const FaultyFileSystem::Call &call : recorded.calls())
        steps.append(call.operation);
    using Operation = FaultyFileSystem::Operation;
    EXPECT_EQ(steps, (QList<Operation>{Operation::createTemporary, Operation::writeTemporary, Operation::closeTemporary,
                                       Operation::rename}));

    FaultyFileSystem failing(FaultyFileSystem::failingAt(Operation::closeTemporary), files);
    EXPECT_THROW(failing.replaceWithoutSyncing(target, {"four"}), PosixError);
    EXPECT_EQ(readFile(target), QByteArray("three"));
    EXPECT_EQ(leftovers({QStringLiteral("cache")}), QStringList()) << "the temporary was removed";
}

TEST_F(PosixFileSystemTest, APrivateFolderIsMadeOrNarrowedAndNeverALink)
{
    // Given a missing folder, a too open one and a link to a folder, the first two end as 0700 folders and the link is refused.
    const QString made = path(QStringLiteral("a/secrets"));
    files.createPrivateFolder(made);
    EXPECT_EQ(modeOf(made), 0700u);

    const QString open = path(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    files.createPrivateFolder(open);
    EXPECT_EQ(modeOf(open), 0700u);

    const QString link = path(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(open, link));
    try {
        files.createPrivateFolder(link);
        ADD_FAILURE() << "took a link for a private folder";
    } catch (const PosixError &error) {
        EXPECT_EQ(error.code(), ENOTDIR);
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("Private folder check failed for ")))
            << error.what();
    }
}

TEST_F(PosixFileSystemTest, AnExclusiveLockKeepsOutAnotherHolderInTheSameProcess)
{
    // Given a held flock, a second locker of the same file waits until it is let go; the lock file is private and never a link.
    const QString lockFile = path(QStringLiteral(".lock"));
    std::unique_ptr<FileSystem::Lock> held = files.lockExclusively(lockFile);
    EXPECT_EQ(modeOf(lockFile), 0600u);
    std::atomic<bool> secondHeld = false;
    std::thread second([&] {
        const std::unique_ptr<FileSystem::Lock> lock = files.lockExclusively(lockFile);
        secondHeld = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(secondHeld) << "both held the lock";
    held.reset();
    second.join();
    EXPECT_TRUE(secondHeld);

    const QString link = path(QStringLiteral("link.lock"));
    ASSERT_TRUE(QFile::link(lockFile, link));
    EXPECT_THROW(files.lockExclusively(link), PosixError);
}

TEST_F(PosixFileSystemTest, RegularFileNamesLeaveOutLinksAndFolders)
{
    // Given files, a folder and a link in a folder, the regular files' names come in byte order; a missing folder has none.
    writeFile(path(QStringLiteral("list/b")), "b");
    writeFile(path(QStringLiteral("list/a")), "a");
    writeFile(path(QStringLiteral("list/.hidden")), "h");
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("list/folder"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("list/a")), path(QStringLiteral("list/link"))));
    EXPECT_EQ(files.regularFileNames(path(QStringLiteral("list"))),
              (QStringList{QStringLiteral(".hidden"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(files.regularFileNames(path(QStringLiteral("missing"))), QStringList());
}

} // namespace
