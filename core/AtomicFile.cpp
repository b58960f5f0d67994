#include "AtomicFile.h"

#include "PosixError.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor() { if (m_fd >= 0) ::close(m_fd); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    // close() reports write-back errors on some file systems; it must be checked.
    bool close() { const int fd = m_fd; m_fd = -1; return ::close(fd) == 0; }

private:
    int m_fd;
};

void writeAll(int fd, const QByteArray &bytes, const QString &path)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            throw PosixError::fromErrno(QStringLiteral("write"), path);
        }
        data += written;
        left -= written;
    }
}

void syncFolder(const QString &folder)
{
    FileDescriptor fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0 || ::fsync(fd.get()) != 0)
        throw PosixError::fromErrno(QStringLiteral("fsync"), folder);
}

} // namespace

namespace AtomicFile {

void write(const QString &path, const QByteArray &bytes, std::optional<mode_t> mode)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    QByteArray temporary = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".tmp-XXXXXX"));
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    const QString temporaryPath = QFile::decodeName(temporary);
    if (fd.get() < 0)
        throw PosixError::fromErrno(QStringLiteral("create"), temporaryPath);
    try {
        struct stat existing {};
        const mode_t fileMode = mode ? *mode
            : ::stat(QFile::encodeName(path).constData(), &existing) == 0 ? (existing.st_mode & 07777)
            : 0644;
        if (::fchmod(fd.get(), fileMode) != 0)
            throw PosixError::fromErrno(QStringLiteral("fchmod"), temporaryPath);
        writeAll(fd.get(), bytes, temporaryPath);
        if (::fsync(fd.get()) != 0)
            throw PosixError::fromErrno(QStringLiteral("fsync"), temporaryPath);
        if (!fd.close())
            throw PosixError::fromErrno(QStringLiteral("close"), temporaryPath);
        if (::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0)
            throw PosixError::fromErrno(QStringLiteral("rename"), path);
    } catch (...) {
        ::unlink(temporary.constData());
        throw;
    }
    syncFolder(folder);
}

QByteArray read(const QString &path)
{
    FileDescriptor fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0)
        throw PosixError::fromErrno(QStringLiteral("open"), path);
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

} // namespace AtomicFile
