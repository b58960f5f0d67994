#include "LocalSyncFileWatch.h"

#include <QFileInfo>

#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace {

constexpr uint32_t fileEvents = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t folderEvents = fileEvents | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR;

// File systems where every change passes through this kernel, so inotify
// sees it. Network and FUSE ones are left out on purpose.
bool isLocalFileSystem(const QString &folder)
{
    struct statfs info {};
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    constexpr std::array<decltype(info.f_type), 6> local = {
        EXT4_SUPER_MAGIC, XFS_SUPER_MAGIC, BTRFS_SUPER_MAGIC, TMPFS_MAGIC, F2FS_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC,
    };
    return std::find(local.begin(), local.end(), info.f_type) != local.end();
}

} // namespace

LocalSyncFileWatch::LocalSyncFileWatch(QStringList paths, FileSystem &files)
    : m_paths(std::move(paths)), m_files(files), m_inotify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
}

LocalSyncFileWatch::~LocalSyncFileWatch()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void LocalSyncFileWatch::markBeforeRead()
{
    m_markedStamps.reset();
    if (m_inotify < 0)
        return;
    m_folderNames.clear();
    for (const QString &path : m_paths) {
        const QFileInfo file(path);
        const QString folder = file.absolutePath();
        if (!isLocalFileSystem(folder))
            return;
        const int folderWatch = ::inotify_add_watch(m_inotify, QFile::encodeName(folder).constData(), folderEvents);
        if (folderWatch < 0)
            return;
        m_folderNames[folderWatch].append(file.fileName());
        // A missing file is watched through its folder alone.
        if (::inotify_add_watch(m_inotify, QFile::encodeName(path).constData(), fileEvents) < 0 && errno != ENOENT)
            return;
    }
    // What is queued happened before the read that follows.
    drainEvents();
    m_markedStamps = stamps();
}

bool LocalSyncFileWatch::unchangedSinceMark()
{
    if (!m_markedStamps)
        return false;
    if (drainEvents() || stamps() != *m_markedStamps) {
        m_markedStamps.reset();
        return false;
    }
    return true;
}

bool LocalSyncFileWatch::drainEvents()
{
    bool changed = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(m_inotify, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return changed; // EAGAIN: nothing more queued
        for (ssize_t at = 0; at < count;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            const auto folder = m_folderNames.find(event->wd);
            // A file's own watch (also one left on a replaced file), the
            // folder itself moved or removed, or lost events: all count.
            const bool concerned = folder == m_folderNames.end() || event->len == 0
                                   || folder->second.contains(QFile::decodeName(event->name));
            changed = changed || concerned;
        }
    }
}

std::vector<std::optional<FileSystem::Stamp>> LocalSyncFileWatch::stamps() const
{
    std::vector<std::optional<FileSystem::Stamp>> result;
    result.reserve(m_paths.size());
    for (const QString &path : m_paths)
        result.push_back(m_files.stamp(path));
    return result;
}
