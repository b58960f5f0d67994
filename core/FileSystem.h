#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <memory>
#include <optional>

// Every file-system step the todo file, its lock and its folder need (and
// the small private files kept like it: snapshots, secrets, the peer's
// state), behind one narrow interface, so that tests can record the steps
// and make any one of them fail. FileSystem::system() is the program's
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

    // A new file being written; closed (not removed) when destroyed.
    class WritableFile
    {
    public:
        virtual ~WritableFile() = default;
        virtual const QString &path() const = 0;
        virtual void append(const QByteArray &bytes) = 0;
        // Flushes the contents to the disk and closes the file.
        virtual void syncAndClose() = 0;
    };

    // Locks held until destroyed.
    class Lock
    {
    public:
        virtual ~Lock() = default;
    };

    virtual ~FileSystem() = default;

    // The program's file system, for the life of the process.
    static FileSystem &system();

    // The whole file; none when nothing at all is at `path` (a link that
    // leads nowhere throws, so a file that went missing behind a link is
    // never taken for an empty one).
    virtual std::optional<QByteArray> readIfExists(const QString &path) = 0;
    // None when the file cannot be stat'ed. Never throws.
    virtual std::optional<Stamp> stamp(const QString &path) = 0;
    // Creates a folder and its missing parents.
    virtual void createFolder(const QString &path) = 0;
    // Removes a file, or a folder with everything in it; nothing there is
    // no error.
    virtual void removeIfExists(const QString &path) = 0;

    // The two locks every operation on a todo file runs under, in this
    // order: the process-wide lock (one for all files, because POSIX record
    // locks do not exclude a second user inside the same process), then an
    // exclusive lockf lock on the hidden file "." + name + ".lock" beside the
    // todo file (created 0600 with the folder, never deleted). Released in
    // reverse order. Neither is re-entrant: the holder must not lock again.
    // Blocks until both are held; on failure ("Todo file open failed for …",
    // "Todo file lockf failed for …") nothing is held.
    virtual std::unique_ptr<Lock> lockTodoFile(const QString &fileURL) = 0;

    // The steps of writeAtomically, for implementations and fault injection.
    // A hidden temporary file beside `target`, with `mode` when given, else
    // the target's current mode, else 0644.
    virtual std::unique_ptr<WritableFile> createTemporary(const QString &target, std::optional<mode_t> mode) = 0;
    virtual void rename(const QString &from, const QString &to) = 0;
    // Makes the folder's entries (a rename into it) durable.
    virtual void syncFolder(const QString &folder) = 0;

    // Durable atomic replacement: writes a temporary file beside `path`,
    // syncs it, renames it over `path` and syncs the folder, so a crash
    // leaves either the old or the new contents. When a step up to the
    // rename fails, the temporary is removed, the old file is untouched and
    // the error is thrown. When only the folder sync fails, the new contents
    // are in place but not known to be durable; that error is thrown too.
    void writeAtomically(const QString &path, const QByteArray &bytes, std::optional<mode_t> mode = std::nullopt);

protected:
    FileSystem() = default;
    FileSystem(const FileSystem &) = delete;
    FileSystem &operator=(const FileSystem &) = delete;
};
