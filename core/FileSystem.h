#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>

// Every file-system step the todo file, its lock and its folder need (and
// the small files kept like it: snapshots, secrets, the peer's state, the
// tool's listing numbers, the kept speech bubbles), behind one narrow
// interface, so that tests can record the steps and make any one of them
// fail. FileSystem::system() is the program's
// (PosixFileSystem). Operations throw PosixError ("<what> failed for <path>:
// <system text>") unless they say otherwise. Safe to call from any thread.
class FileSystem
{
public:
    // What one stat() tells about a file.
    struct Stamp {
        qint64 modifiedNanoseconds; // since 1970
        qint64 size;
        quint64 device;
        quint64 inode;
        friend bool operator==(const Stamp &, const Stamp &) = default;
    };

    // The largest file readIfExists reads: 256 MiB. A todo file of 100,000
    // todos is about 40 MB, so no real list comes near it; it only stops a
    // file that is not a list (or one that keeps growing) from filling the
    // memory.
    static constexpr qint64 maximumReadBytes = qint64(256) << 20;

    // The mode a written file gets.
    struct FileMode {
        std::optional<mode_t> exact; // none: the replaced file's mode
        mode_t forNewFile = 0600; // when there is no file to replace
        // Exactly `mode`.
        FileMode(mode_t mode) : exact(mode), forNewFile(mode) {}
        // The replaced file's mode, `forNewFile` for a new one.
        static FileMode keeping(mode_t forNewFile);
        // The replaced file's mode; a new file gets what the user's umask
        // leaves of 0666, as any file the user creates.
        static FileMode keepingOrUserDefault();
    };

    // How a todo file was locked for a reader that will not write.
    enum class LockUse { write, readOnly };

    // How long lockTodoFile waits by default for another holder to let go.
    // Every operation holds the lock for one read, merge and write, well
    // under a second even for a large list: a holder that keeps it longer is
    // stuck (or hostile), and waiting on would only hang the waiter too.
    static constexpr std::chrono::milliseconds defaultLockWait{10000};

    // A new file being written; closed (not removed) when destroyed.
    class WritableFile
    {
    public:
        virtual ~WritableFile() = default;
        virtual const QString &path() const = 0;
        virtual void append(const QByteArray &bytes) = 0;
        // Flushes the contents to the disk and closes the file.
        virtual void syncAndClose() = 0;
        // Closes the file without flushing it: what the kernel holds may
        // still be lost in a crash.
        virtual void close() = 0;
    };

    // Locks held until destroyed.
    class Lock
    {
    public:
        virtual ~Lock() = default;
        // False when only the process lock is held: a reader in a folder
        // where the lock file cannot be made or opened (LockUse::readOnly).
        virtual bool holdsFileLock() const { return true; }
    };

    virtual ~FileSystem() = default;

    // The program's file system, for the life of the process.
    static FileSystem &system();
    // For a module that carries its own copy of this library: from now on
    // its system() is the loading program's `programs`, so that the two
    // share one process lock. Two locks in one process would each let the
    // other in (the file lock is the process's), and closing one's lock
    // file would drop the other's file lock.
    static void shareSystem(FileSystem &programs);

    // The whole file; none when nothing at all is at `path` (a link that
    // leads nowhere throws, so a file that went missing behind a link is
    // never taken for an empty one). Only a regular file is read: anything
    // else (a FIFO, which would block, a device, which may never end) throws
    // "read failed for <path>: not a regular file", a folder EISDIR, and a
    // file over maximumReadBytes EFBIG.
    virtual std::optional<QByteArray> readIfExists(const QString &path) = 0;
    // None when the file cannot be stat'ed. Never throws.
    virtual std::optional<Stamp> stamp(const QString &path) = 0;
    // Creates a folder and its missing parents, each 0700 whatever the
    // umask (they hold the user's private data). Existing folders keep their
    // mode.
    virtual void createFolder(const QString &path) = 0;
    // Removes a file, or a folder with everything in it; nothing there is
    // no error.
    virtual void removeIfExists(const QString &path) = 0;
    // readIfExists of at most the last `maximumBytes` bytes of the file, for
    // a file that only grows at its end and may have grown past what
    // readIfExists takes (no maximumReadBytes limit here).
    virtual std::optional<QByteArray> readTailIfExists(const QString &path, qint64 maximumBytes) = 0;
    // The file a write to `path` replaces: `path` itself, or, when it is a
    // symbolic link, where its chain of links ends (relative links are read
    // from the folder of the link); that file need not exist. A loop, or
    // more than 40 links, throws ELOOP.
    virtual QString linkedFile(const QString &path) = 0;

    // The two locks every operation on a todo file runs under, in this
    // order: the process-wide lock (one for all files, because POSIX record
    // locks do not exclude a second user inside the same process), then an
    // exclusive lockf lock on the hidden file "." + name + ".lock" beside the
    // todo file (created 0600 with the folder, never deleted). Released in
    // reverse order. Neither is re-entrant: the holder must not lock again.
    // Waits at most `wait` for another holder of either lock (zero: one
    // try), then throws TodoFileBusyError; on that or any other failure
    // ("Todo file open failed for …", "Todo file lockf failed for …")
    // nothing is held. The lock file is only ever a regular file of its own:
    // a symbolic link there (ELOOP, even one that leads nowhere) or anything
    // else (a FIFO, a folder: "not a regular file") is refused at once.
    //
    // LockUse::readOnly is for a reader that will not write: where the
    // folder or the lock file is read-only (EACCES, EPERM, EROFS), it holds
    // the process lock alone and says so (holdsFileLock() false). Reading
    // without the file lock is sound, since every writer replaces the file
    // with a rename: the reader sees the old or the new list, whole.
    virtual std::unique_ptr<Lock> lockTodoFile(const QString &filePath, LockUse use = LockUse::write,
                                               std::chrono::milliseconds wait = defaultLockWait) = 0;

    // Removes the temporaries that writeAtomically leaves beside `target`
    // when its writer is killed: regular files named "." + the target's
    // name + ".tmp-" and six letters or digits, a name only writeAtomically
    // makes. Only for a caller that holds the lock every writer of `target`
    // takes, so none of them is still being written. Best effort: a
    // temporary that cannot be removed is left. Never throws.
    virtual void removeStaleTemporaries(const QString &target) = 0;

    // An existing file opened to write at its end (O_APPEND), or a new one
    // made with mode 0600; its folder must exist. Each append() is one
    // write() at the end of the file; syncAndClose() makes it durable. Only
    // a regular file is opened, without waiting and without following a
    // symbolic link: anything else at `path` throws ("not a regular file";
    // a link ELOOP), so a FIFO never holds the caller, nor a link redirects
    // its writes.
    virtual std::unique_ptr<WritableFile> openForAppending(const QString &path) = 0;

    // The steps of writeAtomically, for implementations and fault injection.
    // A hidden temporary file beside `target` ("." + name + ".tmp-XXXXXX").
    virtual std::unique_ptr<WritableFile> createTemporary(const QString &target, FileMode mode) = 0;
    virtual void rename(const QString &from, const QString &to) = 0;
    // Makes the folder's entries (a rename into it) durable.
    virtual void syncFolder(const QString &folder) = 0;

    // A folder only this user may enter, for secrets: its missing parents
    // are made as createFolder makes them, the folder itself 0700; an
    // existing one must be a real folder (not a link) owned by this user, and
    // is narrowed to 0700. Throws "Private folder creation|lstat|check|chmod
    // failed for …".
    virtual void createPrivateFolder(const QString &path) = 0;
    // An exclusive flock on `lockFile` (made 0600 when missing, never through
    // a link), held until the Lock is destroyed. Unlike the todo file's lockf,
    // a flock belongs to the open file, so two holders in one process
    // exclude each other too. Blocks; on failure ("Lock open failed for …",
    // "Lock flock failed for …") nothing is held.
    virtual std::unique_ptr<Lock> lockExclusively(const QString &lockFile) = 0;
    // The names of the regular files in `folder` (links left out), in byte
    // order of their names; empty when the folder cannot be read. Never
    // throws.
    virtual QStringList regularFileNames(const QString &folder) = 0;

    // Durable atomic replacement: writes a temporary file beside `path`,
    // syncs it, renames it over `path` and syncs the folder, so a crash
    // leaves either the old or the new contents. When a step up to the
    // rename fails, the temporary is removed, the old file is untouched and
    // the error is thrown. When only the folder sync fails, the new contents
    // are in place but not known to be durable: DurabilityUnconfirmedError
    // is thrown, and nothing is synced or written again. A new file is 0600
    // unless `mode` says otherwise.
    void writeAtomically(const QString &path, const QByteArray &bytes, FileMode mode = FileMode::keeping(0600));
    // The same, the contents given as pieces written one after another.
    void writeAtomically(const QString &path, const QList<QByteArrayView> &pieces, FileMode mode);
    // Atomic replacement without the syncs, for a file whose loss costs only
    // work done again (a cache, a convenience): a reader sees the old or the
    // new contents whole, but after a crash the file may be missing, empty
    // or torn. When a step fails the temporary is removed, the old file is
    // untouched and the error is thrown.
    void replaceWithoutSyncing(const QString &path, const QList<QByteArrayView> &pieces,
                               FileMode mode = FileMode::keeping(0600));

protected:
    FileSystem() = default;
    FileSystem(const FileSystem &) = delete;
    FileSystem &operator=(const FileSystem &) = delete;

private:
    // writeAtomically and replaceWithoutSyncing: the temporary written,
    // closed (synced when `durable`) and renamed over `path`, or removed.
    void replaceThroughTemporary(const QString &path, const QList<QByteArrayView> &pieces, FileMode mode,
                                 bool durable);
};
