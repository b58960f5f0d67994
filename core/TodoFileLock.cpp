#include "TodoFileLock.h"

#include "PosixError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex &processLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

void createFolder(const QString &path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error) {
        errno = error.value();
        throw PosixError::fromErrno(QStringLiteral("Folder creation"), path);
    }
}

QString TodoFileLock::lockFilePath(const QString &todoFilePath)
{
    const QFileInfo file(todoFilePath);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".lock");
}

TodoFileLock::TodoFileLock(const QString &todoFilePath)
{
    // The unique_lock unlocks the mutex if the folder, open or lockf step throws; release() at the
    // end leaves it locked for the destructor to unlock.
    std::unique_lock process(processLock());
    createFolder(QFileInfo(todoFilePath).absolutePath());
    const QString path = lockFilePath(todoFilePath);
    m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_fd < 0)
        throw PosixError::fromErrno(QStringLiteral("Todo file open"), path);
    // A signal interrupting the blocking wait just retries. The error is built before close() so
    // that close cannot change the errno it reports.
    while (::lockf(m_fd, F_LOCK, 0) != 0) {
        if (errno == EINTR)
            continue;
        const PosixError error = PosixError::fromErrno(QStringLiteral("Todo file lockf"), path);
        ::close(m_fd);
        throw error;
    }
    process.release();
}

TodoFileLock::~TodoFileLock()
{
    ::lockf(m_fd, F_ULOCK, 0);
    ::close(m_fd);
    processLock().unlock();
}
