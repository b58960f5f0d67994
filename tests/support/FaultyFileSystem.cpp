/*
 * Wraps another FileSystem so tests can make chosen steps fail. Each override first logs the
 * operation and path in m_calls through record, then asks m_fault for an errno, and forwards to
 * the inner file system only when that errno is 0. Most overrides use pass, which throws
 * PosixError before the inner call runs, so a failed step has no effect. Stamp, folder listing and
 * stale-temporary removal instead answer nothing or skip the work. Writable files come back
 * wrapped, so their appends, syncs and closes reach the same fault and are logged under the file's
 * path.
 */
#include "FaultyFileSystem.h"

#include "PosixError.h"

#include <algorithm>
#include <memory>

namespace {

using Operation = FaultyFileSystem::Operation;

// The temporary file's own steps go through the owning file system's faults.
class FaultyWritableFile final : public FileSystem::WritableFile
{
public:
    // Keeps a reference to the owning file system, so the file must not outlive it; the inner file
    // is owned and released with this wrapper.
    FaultyWritableFile(std::unique_ptr<WritableFile> inner, FaultyFileSystem &files)
        : m_inner(std::move(inner)), m_files(files)
    {
    }

    const QString &path() const override { return m_inner->path(); }
    void append(const QByteArray &bytes) override
    {
        // The check comes before the inner append, so an injected failure leaves the file
        // unchanged; files from openForAppending are logged as writeTemporary, syncTemporary and
        // closeTemporary too.
        m_files.pass(Operation::writeTemporary, path());
        m_inner->append(bytes);
    }
    void syncAndClose() override
    {
        m_files.pass(Operation::syncTemporary, path());
        m_inner->syncAndClose();
    }
    void close() override
    {
        m_files.pass(Operation::closeTemporary, path());
        m_inner->close();
    }

private:
    const std::unique_ptr<WritableFile> m_inner;
    FaultyFileSystem &m_files;
};

} // namespace

// An empty fault passes every call; m_inner is held by reference and must outlive this object.
FaultyFileSystem::FaultyFileSystem(Fault fault, FileSystem &inner) : m_inner(inner), m_fault(std::move(fault)) {}

FaultyFileSystem::Fault FaultyFileSystem::failingAt(Operation operation, int nth, int error)
{
    // seen counts only calls of the chosen operation, because && stops before ++seen for any other
    // one. With nth 2, the first matching call gets 0, the second gets the error, and the third
    // gets 0 again since seen is then 3. The counter lives in the stored copy of the lambda.
    return [operation, nth, error, seen = 0](Operation called, const QString &) mutable {
        return called == operation && ++seen == nth ? error : 0;
    };
}

qsizetype FaultyFileSystem::count(Operation operation) const
{
    // Counts logged calls, including those the fault failed.
    return std::count_if(m_calls.begin(), m_calls.end(), [operation](const Call &call) { return call.operation == operation; });
}

int FaultyFileSystem::record(Operation operation, const QString &path)
{
    // Logged before the fault is asked, so failed calls also appear in calls() and count().
    m_calls.append({operation, path});
    // An empty m_fault answers 0, so the call passes.
    return m_fault ? m_fault(operation, path) : 0;
}

void FaultyFileSystem::pass(Operation operation, const QString &path)
{
    if (const int error = record(operation, path)) {
        // errno is set just before building the exception because fromErrno gets no error number
        // of its own; the message reads, for example, "Injected rename", with the path alongside.
        errno = error;
        throw PosixError::fromErrno(QStringLiteral("Injected %1").arg(QLatin1String(name(operation))), path);
    }
}

std::optional<QByteArray> FaultyFileSystem::readIfExists(const QString &path)
{
    // Full reads and tail reads both log as Operation::read, so one fault on read covers either.
    pass(Operation::read, path);
    return m_inner.readIfExists(path);
}

std::optional<FileSystem::Stamp> FaultyFileSystem::stamp(const QString &path)
{
    // The fault's errno is dropped: a failed stamp reads as a path with no stamp, and nothing
    // throws.
    if (record(Operation::stamp, path))
        return std::nullopt;
    return m_inner.stamp(path);
}

void FaultyFileSystem::createFolder(const QString &path)
{
    pass(Operation::createFolder, path);
    m_inner.createFolder(path);
}

void FaultyFileSystem::removeIfExists(const QString &path)
{
    pass(Operation::remove, path);
    m_inner.removeIfExists(path);
}

std::optional<QByteArray> FaultyFileSystem::readTailIfExists(const QString &path, qint64 maximumBytes)
{
    pass(Operation::read, path);
    return m_inner.readTailIfExists(path, maximumBytes);
}

QString FaultyFileSystem::linkedFile(const QString &path)
{
    pass(Operation::linkedFile, path);
    return m_inner.linkedFile(path);
}

std::unique_ptr<FileSystem::Lock> FaultyFileSystem::lockTodoFile(const QString &filePath, LockUse use,
                                                                std::chrono::milliseconds wait)
{
    // Logged as Operation::lock whatever the use or wait.
    pass(Operation::lock, filePath);
    return m_inner.lockTodoFile(filePath, use, wait);
}

void FaultyFileSystem::removeStaleTemporaries(const QString &target)
{
    // Never throws: a failed clean-up leaves the temporaries.
    if (record(Operation::removeStaleTemporaries, target) == 0)
        m_inner.removeStaleTemporaries(target);
}

std::unique_ptr<FileSystem::WritableFile> FaultyFileSystem::openForAppending(const QString &path)
{
    pass(Operation::openForAppending, path);
    // The inner file is opened only after pass succeeds; the wrapper keeps *this, so later writes
    // still go through m_fault.
    return std::make_unique<FaultyWritableFile>(m_inner.openForAppending(path), *this);
}

std::unique_ptr<FileSystem::WritableFile> FaultyFileSystem::createTemporary(const QString &target, FileMode mode)
{
    pass(Operation::createTemporary, target);
    return std::make_unique<FaultyWritableFile>(m_inner.createTemporary(target, mode), *this);
}

void FaultyFileSystem::rename(const QString &from, const QString &to)
{
    // Logged under the destination path only, so a fault that looks at the path must match `to`.
    pass(Operation::rename, to);
    m_inner.rename(from, to);
}

void FaultyFileSystem::syncFolder(const QString &folder)
{
    pass(Operation::syncFolder, folder);
    m_inner.syncFolder(folder);
}

void FaultyFileSystem::createPrivateFolder(const QString &path)
{
    pass(Operation::createPrivateFolder, path);
    m_inner.createPrivateFolder(path);
}

std::unique_ptr<FileSystem::Lock> FaultyFileSystem::lockExclusively(const QString &lockFile)
{
    pass(Operation::lockExclusively, lockFile);
    return m_inner.lockExclusively(lockFile);
}

QStringList FaultyFileSystem::regularFileNames(const QString &folder)
{
    // A failed listing reads as an empty folder rather than throwing.
    if (record(Operation::listFolder, folder))
        return {};
    return m_inner.regularFileNames(folder);
}

const char *name(FaultyFileSystem::Operation operation)
{
    // Gives each enumerator's own spelling, used in injected error messages and in test output.
    switch (operation) {
    case Operation::read: return "read";
    case Operation::linkedFile: return "linkedFile";
    case Operation::stamp: return "stamp";
    case Operation::createFolder: return "createFolder";
    case Operation::remove: return "remove";
    case Operation::lock: return "lock";
    case Operation::removeStaleTemporaries: return "removeStaleTemporaries";
    case Operation::openForAppending: return "openForAppending";
    case Operation::createTemporary: return "createTemporary";
    case Operation::writeTemporary: return "writeTemporary";
    case Operation::syncTemporary: return "syncTemporary";
    case Operation::rename: return "rename";
    case Operation::syncFolder: return "syncFolder";
    case Operation::closeTemporary: return "closeTemporary";
    case Operation::createPrivateFolder: return "createPrivateFolder";
    case Operation::lockExclusively: return "lockExclusively";
    case Operation::listFolder: return "listFolder";
    }
    // Reached only for a value outside the enumerators, such as one cast from an out-of-range
    // integer.
    return "?";
}

// GoogleTest looks up PrintTo overloads to show these values by name in failure messages.
void PrintTo(FaultyFileSystem::Operation operation, std::ostream *os)
{
    *os << name(operation);
}

// Prints a call as operation(path).
void PrintTo(const FaultyFileSystem::Call &call, std::ostream *os)
{
    *os << name(call.operation) << '(' << call.path.toStdString() << ')';
}
