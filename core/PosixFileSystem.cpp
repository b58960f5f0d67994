#include "PosixFileSystem.h"

#include "PosixError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(encoded(path).toStdString());
}

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    // close() reports write-back errors on some file systems; it must be checked.
    bool close()
    {
        return ::close(release()) == 0;
    }

private:
    int m_fd;
};

class PosixWritableFile final : public FileSystem::WritableFile
{
public:
    PosixWritableFile(QString path, int fd) : m_path(std::move(path)), m_fd(fd) {}

    const QString &path() const override { return m_path; }

    void append(const QByteArray &bytes) override
    {
        const char *data = bytes.constData();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(m_fd.get(), data, static_cast<size_t>(left));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                throw PosixError::fromErrno(QStringLiteral("write"), m_path);
            }
            data += written;
            left -= written;
        }
    }

    void syncAndClose() override
    {
        if (::fsync(m_fd.get()) != 0)
            throw PosixError::fromErrno(QStringLiteral("fsync"), m_path);
        if (!m_fd.close())
            throw PosixError::fromErrno(QStringLiteral("close"), m_path);
    }

private:
    const QString m_path;
    FileDescriptor m_fd;
};

std::mutex &processLock()
{
    static std::mutex lock;
    return lock;
}

class PosixTodoFileLock final : public FileSystem::Lock
{
public:
    // Requires the process lock held; takes it over.
    explicit PosixTodoFileLock(int fd) : m_fd(fd) {}
    ~PosixTodoFileLock() override
    {
        ::lockf(m_fd, F_ULOCK, 0);
        ::close(m_fd);
        processLock().unlock();
    }

private:
    const int m_fd;
};

} // namespace

std::optional<QByteArray> PosixFileSystem::readIfExists(const QString &path)
{
    FileDescriptor fd(::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        const PosixError error = PosixError::fromErrno(QStringLiteral("open"), path);
        struct stat link {};
        if (error.code() == ENOENT && ::lstat(encoded(path).constData(), &link) != 0)
            return std::nullopt;
        throw error;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw PosixError::fromErrno(QStringLiteral("stat"), path);
    // Sized from the file, with one spare byte so that reaching the end is
    // seen without growing; a file that grows meanwhile is still read whole.
    QByteArray bytes(static_cast<qsizetype>(info.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size())
            bytes.resize(bytes.size() * 2);
        const ssize_t count = ::read(fd.get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            throw PosixError::fromErrno(QStringLiteral("read"), path);
        }
        filled += count;
    }
    bytes.truncate(filled);
    return bytes;
}

std::optional<FileSystem::Stamp> PosixFileSystem::stamp(const QString &path)
{
    struct stat info {};
    if (::stat(encoded(path).constData(), &info) != 0)
        return std::nullopt;
    return Stamp{
        .modifiedNanoseconds = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
        .size = qint64(info.st_size),
        .device = quint64(info.st_dev),
        .inode = quint64(info.st_ino),
    };
}

void PosixFileSystem::createFolder(const QString &path)
{
    std::error_code error;
    std::filesystem::create_directories(fsPath(path), error);
    if (error)
        throw PosixError::fromErrorCode(error, QStringLiteral("Folder creation"), path);
}

void PosixFileSystem::removeIfExists(const QString &path)
{
    std::error_code error;
    std::filesystem::remove_all(fsPath(path), error);
    if (error)
        throw PosixError::fromErrorCode(error, QStringLiteral("Removal"), path);
}

std::unique_ptr<FileSystem::Lock> PosixFileSystem::lockTodoFile(const QString &fileURL)
{
    std::unique_lock process(processLock());
    const QFileInfo file(fileURL);
    createFolder(file.absolutePath());
    const QString path = file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".lock");
    const int fd = ::open(encoded(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw PosixError::fromErrno(QStringLiteral("Todo file open"), path);
    while (::lockf(fd, F_LOCK, 0) != 0) {
        if (errno == EINTR)
            continue;
        const PosixError error = PosixError::fromErrno(QStringLiteral("Todo file lockf"), path);
        ::close(fd);
        throw error;
    }
    process.release();
    return std::make_unique<PosixTodoFileLock>(fd);
}

std::unique_ptr<FileSystem::WritableFile> PosixFileSystem::createTemporary(const QString &target,
                                                                          std::optional<mode_t> mode)
{
    const QFileInfo file(target);
    QByteArray temporary =
        encoded(file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".tmp-XXXXXX"));
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    const QString temporaryPath = QFile::decodeName(temporary);
    if (fd.get() < 0)
        throw PosixError::fromErrno(QStringLiteral("create"), temporaryPath);
    struct stat existing {};
    const mode_t fileMode = mode ? *mode
        : ::stat(encoded(target).constData(), &existing) == 0 ? (existing.st_mode & 07777)
        : 0644;
    if (::fchmod(fd.get(), fileMode) != 0) {
        const PosixError error = PosixError::fromErrno(QStringLiteral("fchmod"), temporaryPath);
        ::unlink(temporary.constData());
        throw error;
    }
    return std::make_unique<PosixWritableFile>(temporaryPath, fd.release());
}

void PosixFileSystem::rename(const QString &from, const QString &to)
{
    if (::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        throw PosixError::fromErrno(QStringLiteral("rename"), to);
}

void PosixFileSystem::syncFolder(const QString &folder)
{
    FileDescriptor fd(::open(encoded(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        throw PosixError::fromErrno(QStringLiteral("fsync"), folder);
}
