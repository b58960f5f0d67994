#pragma once

#include "FileSystem.h"

#include <QList>
#include <QString>

#include <cerrno>
#include <functional>
#include <ostream>

// A file system that fails on request, for tests of what the todo file's
// users do when a step fails: passes every call on to a real file system
// (the program's by default), after asking `fault` whether to fail it
// instead, and records every call with its path. A failed call throws
// PosixError with the fault's errno, as the real one would; a failed stamp
// answers none, a failed folder listing no names. One thread at a time.
class FaultyFileSystem final : public FileSystem
{
public:
    enum class Operation {
        read,
        linkedFile,
        stamp,
        createFolder,
        remove,
        lock,
        removeStaleTemporaries,
        openForAppending,
        createTemporary,
        writeTemporary,
        syncTemporary,
        rename,
        syncFolder,
        closeTemporary,
        createPrivateFolder,
        lockExclusively,
        listFolder,
    };
    struct Call {
        Operation operation;
        QString path;
        friend bool operator==(const Call &, const Call &) = default;
    };
    // 0 passes the call on; anything else is the errno it fails with.
    using Fault = std::function<int(Operation operation, const QString &path)>;

    explicit FaultyFileSystem(Fault fault = {}, FileSystem &inner = FileSystem::system());

    // Fails the `nth` call of `operation` (counting from 1) with `error`;
    // every other call passes.
    static Fault failingAt(Operation operation, int nth = 1, int error = EIO);

    void setFault(Fault fault) { m_fault = std::move(fault); }
    const QList<Call> &calls() const { return m_calls; }
    qsizetype count(Operation operation) const;
    void clearCalls() { m_calls.clear(); }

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

    // Records the call; throws when the fault fails it.
    void pass(Operation operation, const QString &path);

private:
    // Records the call; the fault's errno, or 0.
    int record(Operation operation, const QString &path);

    FileSystem &m_inner;
    Fault m_fault;
    QList<Call> m_calls;
};

const char *name(FaultyFileSystem::Operation operation);
void PrintTo(FaultyFileSystem::Operation operation, std::ostream *os);
void PrintTo(const FaultyFileSystem::Call &call, std::ostream *os);
