#include "PosixFileSystem.h"

#include "PosixError.h"
#include "TodoFileBusyError.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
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
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(other.release()) {}
    FileDescriptor &operator=(FileDescriptor &&) = delete;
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
        close();
    }

    void close() override
    {
        if (!m_fd.close())
            throw PosixError::fromErrno(QStringLiteral("close"), m_path);
    }

private:
    const QString m_path;
    FileDescriptor m_fd;
};

std::timed_mutex &processLock()
{
    static std::timed_mutex lock;
    return lock;
}

class PosixTodoFileLock final : public FileSystem::Lock
{
public:
    // Requires the process lock held; takes it over. `fd` is the locked lock
    // file, or -1 when only the process lock is held.
    explicit PosixTodoFileLock(int fd) : m_fd(fd) {}
    ~PosixTodoFileLock() override
    {
        if (m_fd >= 0) {
            ::lockf(m_fd, F_ULOCK, 0);
            ::close(m_fd);
        }
        processLock().unlock();
    }
    bool holdsFileLock() const override { return m_fd >= 0; }

private:
    const int m_fd;
};

// An flock held on an open lock file; closing the file lets it go.
class PosixFileLock final : public FileSystem::Lock
{
public:
    explicit PosixFileLock(int fd) : m_fd(fd) {}

private:
    const FileDescriptor m_fd;
};

// The errors of a folder or file the user may read but not write.
bool isReadOnlyRefusal(int code)
{
    return code == EACCES || code == EPERM || code == EROFS;
}

// "<what> failed for <path>: not a regular file".
PosixError notRegularFile(const QString &what, const QString &path)
{
    return PosixError(EINVAL, QStringLiteral("%1 failed for %2: not a regular file").arg(what, path));
}

// Throws unless `fd` is a regular file: a FIFO, a device or a folder at a
// path of ours is never read, written or locked.
void requireRegularFile(int fd, const QString &what, const QString &path)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        throw PosixError::fromErrno(what, path);
    if (!S_ISREG(info.st_mode))
        throw notRegularFile(what, path);
}

// A file of ours opened (or made 0600, whatever the umask) without
// following a link at `path` and without waiting for a FIFO's other end;
// throws unless it is a regular file.
FileDescriptor openOwnFile(const QString &path, int flags, const QString &what)
{
    const QByteArray name = encoded(path);
    const int common = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // Opened first without O_CREAT, so an existing file keeps its mode. A
    // link there fails with ELOOP in either step, so this cannot spin.
    for (int attempt = 0;; ++attempt) {
        FileDescriptor fd(::open(name.constData(), flags | common));
        if (fd.get() >= 0) {
            requireRegularFile(fd.get(), what, path);
            return fd;
        }
        // Opening a FIFO to write without a reader, or a device without
        // its driver.
        if (errno == ENXIO)
            throw notRegularFile(what, path);
        if (errno != ENOENT || attempt == 3)
            throw PosixError::fromErrno(what, path);
        FileDescriptor created(::open(name.constData(), flags | common | O_CREAT | O_EXCL, 0600));
        if (created.get() >= 0) {
            if (::fchmod(created.get(), 0600) != 0)
                throw PosixError::fromErrno(what, path);
            return created;
        }
        if (errno != EEXIST)
            throw PosixError::fromErrno(what, path);
        // Another process made it meanwhile: open that one.
    }
}

// The lock file, locked with lockf, trying again with growing pauses until
// `deadline`; the descriptor on success.
int lockedLockFile(const QString &path, std::chrono::steady_clock::time_point deadline,
                   std::chrono::milliseconds wait)
{
    FileDescriptor fd = openOwnFile(path, O_RDWR, QStringLiteral("Todo file open"));
    std::chrono::milliseconds pause{1};
    while (::lockf(fd.get(), F_TLOCK, 0) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EACCES && errno != EAGAIN)
            throw PosixError::fromErrno(QStringLiteral("Todo file lockf"), path);
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            throw TodoFileBusyError(path, wait);
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    return fd.release();
}

// `path` opened to read, without waiting for a FIFO's writer; none when
// nothing at all is there (a link that leads nowhere throws). Throws unless
// it is a regular file (a folder with EISDIR).
std::optional<FileDescriptor> openForReading(const QString &path, struct stat &info)
{
    auto fd = std::make_optional<FileDescriptor>(::open(encoded(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd->get() < 0) {
        const PosixError error = PosixError::fromErrno(QStringLiteral("open"), path);
        struct stat link {};
        if (error.code() == ENOENT && ::lstat(encoded(path).constData(), &link) != 0)
            return std::nullopt;
        throw error;
    }
    if (::fstat(fd->get(), &info) != 0)
        throw PosixError::fromErrno(QStringLiteral("stat"), path);
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        throw PosixError::fromErrno(QStringLiteral("read"), path);
    }
    if (!S_ISREG(info.st_mode))
        throw notRegularFile(QStringLiteral("read"), path);
    return fd;
}

// What mkostemp puts in place of "XXXXXX": six ASCII letters or digits.
bool isTemporaryName(QByteArrayView name, QByteArrayView prefix)
{
    if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
        return false;
    const QByteArrayView suffix = name.sliced(prefix.size());
    return std::all_of(suffix.begin(), suffix.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

QString temporaryPrefix(const QFileInfo &target)
{
    return u'.' + target.fileName() + QStringLiteral(".tmp-");
}

} // namespace

std::optional<QByteArray> PosixFileSystem::readIfExists(const QString &path)
{
    struct stat info {};
    const std::optional<FileDescriptor> fd = openForReading(path, info);
    if (!fd)
        return std::nullopt;
    const auto tooLarge = [&] {
        return PosixError(EFBIG, QStringLiteral("read failed for %1: larger than %2 bytes").arg(path).arg(maximumReadBytes));
    };
    if (info.st_size > maximumReadBytes)
        throw tooLarge();
    // Sized from the file, with spare bytes: reaching the end is seen
    // without growing, and the JSON parser, which reads up to 64 bytes past
    // the end, reads the bytes in place. A file that grows meanwhile is
    // still read whole, up to the limit.
    QByteArray bytes(std::min<qsizetype>(info.st_size, maximumReadBytes) + 64, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled > maximumReadBytes)
            throw tooLarge();
        if (filled == bytes.size())
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, maximumReadBytes + 1));
        const ssize_t count = ::read(fd->get(), bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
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

std::optional<QByteArray> PosixFileSystem::readTailIfExists(const QString &path, qint64 maximumBytes)
{
    struct stat info {};
    const std::optional<FileDescriptor> fd = openForReading(path, info);
    if (!fd)
        return std::nullopt;
    // What was there when it was opened: a file that keeps growing adds
    // nothing more.
    const qint64 size = std::min<qint64>(info.st_size, std::max<qint64>(maximumBytes, 0));
    QByteArray bytes(size, Qt::Uninitialized);
    qint64 filled = 0;
    const off_t start = info.st_size - size;
    while (filled < size) {
        const ssize_t count = ::pread(fd->get(), bytes.data() + filled, static_cast<size_t>(size - filled), start + filled);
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

QString PosixFileSystem::linkedFile(const QString &path)
{
    QString current = path;
    for (int links = 0;; ++links) {
        struct stat info {};
        if (::lstat(encoded(current).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        if (links == 40) {
            errno = ELOOP;
            throw PosixError::fromErrno(QStringLiteral("readlink"), path);
        }
        std::error_code error;
        const std::filesystem::path target = std::filesystem::read_symlink(fsPath(current), error);
        if (error)
            throw PosixError::fromErrorCode(error, QStringLiteral("readlink"), path);
        const QString text = QFile::decodeName(QByteArray::fromStdString(target.string()));
        current = target.is_absolute() ? text : QFileInfo(current).absolutePath() + u'/' + text;
    }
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
    const std::filesystem::path folder = fsPath(path).lexically_normal();
    struct stat existing {};
    if (::stat(folder.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return; // the usual case: one call
    std::filesystem::path partial;
    for (const std::filesystem::path &part : folder) {
        partial /= part;
        if (part.empty())
            continue; // the trailing separator of "a/b/"
        if (::mkdir(partial.c_str(), 0700) == 0) {
            // mkdir applies the umask; a folder of ours is 0700 whatever it is.
            if (::chmod(partial.c_str(), 0700) != 0)
                throw PosixError::fromErrno(QStringLiteral("Folder creation"), path);
            continue;
        }
        // An existing folder is fine, whatever mkdir says about it (EEXIST,
        // or EROFS and EACCES on some file systems).
        const int error = errno;
        struct stat info {};
        if (::stat(partial.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            errno = error == EEXIST ? ENOTDIR : error;
            throw PosixError::fromErrno(QStringLiteral("Folder creation"), path);
        }
    }
}

void PosixFileSystem::removeIfExists(const QString &path)
{
    std::error_code error;
    std::filesystem::remove_all(fsPath(path), error);
    if (error)
        throw PosixError::fromErrorCode(error, QStringLiteral("Removal"), path);
}

std::unique_ptr<FileSystem::Lock> PosixFileSystem::lockTodoFile(const QString &filePath, LockUse use,
                                                               std::chrono::milliseconds wait)
{
    const QFileInfo file(filePath);
    const QString path = file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".lock");
    const auto deadline = std::chrono::steady_clock::now() + wait;
    std::unique_lock process(processLock(), deadline);
    if (!process)
        throw TodoFileBusyError(path, wait);
    int fd = -1;
    try {
        createFolder(file.absolutePath());
        fd = lockedLockFile(path, deadline, wait);
    } catch (const TodoFileBusyError &) {
        throw;
    } catch (const PosixError &error) {
        if (use != LockUse::readOnly || !isReadOnlyRefusal(error.code()))
            throw;
        // A reader in a read-only folder: the process lock alone.
    }
    process.release();
    return std::make_unique<PosixTodoFileLock>(fd);
}

void PosixFileSystem::removeStaleTemporaries(const QString &target)
{
    const QFileInfo file(target);
    const QByteArray folder = encoded(file.absolutePath());
    const QByteArray prefix = encoded(temporaryPrefix(file));
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(::opendir(folder.constData()), ::closedir);
    if (!entries)
        return;
    while (const dirent *entry = ::readdir(entries.get())) {
        struct stat info {};
        if (isTemporaryName(entry->d_name, prefix) && ::fstatat(::dirfd(entries.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(info.st_mode))
            ::unlinkat(::dirfd(entries.get()), entry->d_name, 0);
    }
}

std::unique_ptr<FileSystem::WritableFile> PosixFileSystem::openForAppending(const QString &path)
{
    FileDescriptor fd = openOwnFile(path, O_WRONLY | O_APPEND, QStringLiteral("open"));
    return std::make_unique<PosixWritableFile>(path, fd.release());
}

std::unique_ptr<FileSystem::WritableFile> PosixFileSystem::createTemporary(const QString &target, FileMode mode)
{
    const QFileInfo file(target);
    QByteArray temporary = encoded(file.absolutePath() + u'/' + temporaryPrefix(file) + QStringLiteral("XXXXXX"));
    FileDescriptor fd(::mkostemp(temporary.data(), O_CLOEXEC));
    const QString temporaryPath = QFile::decodeName(temporary);
    if (fd.get() < 0)
        throw PosixError::fromErrno(QStringLiteral("create"), temporaryPath);
    struct stat existing {};
    const mode_t fileMode = mode.exact ? *mode.exact
        : ::stat(encoded(target).constData(), &existing) == 0 ? (existing.st_mode & 07777)
        : mode.forNewFile;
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

void PosixFileSystem::createPrivateFolder(const QString &path)
{
    createFolder(QFileInfo(path).absolutePath());
    const QByteArray folder = encoded(path);
    if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
        throw PosixError::fromErrno(QStringLiteral("Private folder creation"), path);
    struct stat status {};
    if (::lstat(folder.constData(), &status) != 0)
        throw PosixError::fromErrno(QStringLiteral("Private folder lstat"), path);
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()) {
        errno = ENOTDIR;
        throw PosixError::fromErrno(QStringLiteral("Private folder check"), path);
    }
    if ((status.st_mode & 07777) != 0700 && ::chmod(folder.constData(), 0700) != 0)
        throw PosixError::fromErrno(QStringLiteral("Private folder chmod"), path);
}

std::unique_ptr<FileSystem::Lock> PosixFileSystem::lockExclusively(const QString &lockFile)
{
    FileDescriptor fd(::open(encoded(lockFile).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (fd.get() < 0)
        throw PosixError::fromErrno(QStringLiteral("Lock open"), lockFile);
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR)
            throw PosixError::fromErrno(QStringLiteral("Lock flock"), lockFile);
    }
    return std::make_unique<PosixFileLock>(fd.release());
}

QStringList PosixFileSystem::regularFileNames(const QString &folder)
{
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(::opendir(encoded(folder).constData()), ::closedir);
    QStringList names;
    if (!entries)
        return names;
    while (const dirent *entry = ::readdir(entries.get())) {
        struct stat info {};
        if (::fstatat(::dirfd(entries.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
            names.append(QFile::decodeName(entry->d_name));
    }
    std::sort(names.begin(), names.end());
    return names;
}
