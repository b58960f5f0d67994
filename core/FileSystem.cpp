#include "FileSystem.h"

#include "DurabilityUnconfirmedError.h"
#include "PosixFileSystem.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>

namespace {

std::atomic<FileSystem *> sharedSystem{nullptr};

} // namespace

FileSystem &FileSystem::system()
{
    if (FileSystem *programs = sharedSystem.load(std::memory_order_acquire))
        return *programs;
    static PosixFileSystem files;
    return files;
}

void FileSystem::shareSystem(FileSystem &programs)
{
    sharedSystem.store(&programs, std::memory_order_release);
}

FileSystem::FileMode FileSystem::FileMode::keeping(mode_t forNewFile)
{
    FileMode mode(forNewFile);
    mode.exact.reset();
    return mode;
}

FileSystem::FileMode FileSystem::FileMode::keepingOrUserDefault()
{
    // The kernel reports the umask without changing it (umask() would, for
    // a moment, for every thread).
    mode_t umask = 022;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:"))
                umask = static_cast<mode_t>(line.mid(6).trimmed().toUInt(nullptr, 8));
        }
    }
    return keeping(0666 & ~umask);
}

void FileSystem::writeAtomically(const QString &path, const QByteArray &bytes, FileMode mode)
{
    writeAtomically(path, QList<QByteArrayView>{bytes}, mode);
}

void FileSystem::writeAtomically(const QString &path, const QList<QByteArrayView> &pieces, FileMode mode)
{
    replaceThroughTemporary(path, pieces, mode, true);
    // After the rename the new contents are in place: a failure here is
    // reported once as what it is and never answered by syncing or writing
    // again.
    try {
        syncFolder(QFileInfo(path).absolutePath());
    } catch (const PosixError &error) {
        throw DurabilityUnconfirmedError(path, error);
    }
}

void FileSystem::replaceWithoutSyncing(const QString &path, const QList<QByteArrayView> &pieces, FileMode mode)
{
    replaceThroughTemporary(path, pieces, mode, false);
}

void FileSystem::replaceThroughTemporary(const QString &path, const QList<QByteArrayView> &pieces, FileMode mode,
                                         bool durable)
{
    const std::unique_ptr<WritableFile> temporary = createTemporary(path, mode);
    try {
        for (const QByteArrayView piece : pieces)
            temporary->append(QByteArray::fromRawData(piece.data(), piece.size()));
        if (durable)
            temporary->syncAndClose();
        else
            temporary->close();
        rename(temporary->path(), path);
    } catch (...) {
        try {
            removeIfExists(temporary->path());
        } catch (...) {
            // The write's own error is the one to report.
        }
        throw;
    }
}
