#pragma once

#include "FileSystem.h"

// FileSystem on POSIX calls: open/read for reads, mkostemp + write + fsync
// + rename + fsync of the folder for atomic writes, stat for stamps, mkdir
// for folders, lockf on the lock file beside a todo file and flock on other
// lock files.
class PosixFileSystem final : public FileSystem
{
public:
    PosixFileSystem() = default;

    std::optional<QByteArray> readIfExists(const QString &path) override;
    std::optional<Stamp> stamp(const QString &path) override;
    void createFolder(const QString &path) override;
    void removeIfExists(const QString &path) override;
    std::optional<QByteArray> readTailIfExists(const QString &path, qint64 maximumBytes) override;
    QString linkedFile(const QString &path) override;
    std::unique_ptr<Lock> lockTodoFile(const QString &filePath, LockUse use = LockUse::write,
                                       std::chrono::milliseconds wait = defaultLockWait) override;
    void removeStaleTemporaries(const QString &target) override;
    std::unique_ptr<WritableFile> openForAppending(const QString &path) override;
    std::unique_ptr<WritableFile> createTemporary(const QString &target, FileMode mode) override;
    void rename(const QString &from, const QString &to) override;
    void syncFolder(const QString &folder) override;
    void createPrivateFolder(const QString &path) override;
    std::unique_ptr<Lock> lockExclusively(const QString &lockFile) override;
    QStringList regularFileNames(const QString &folder) override;
};
