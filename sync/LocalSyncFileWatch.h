#pragma once

#include "FileSystem.h"

#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

// Tells, without reading them, whether a few files are still exactly what
// was read from them: the kernel reports every write, truncation, rename,
// removal and attribute change of the files (inotify on each file and on its
// folder), and a stat() of each must still give its device, inode, size and
// modification time (which catches a path that now leads elsewhere, through
// a replaced link or folder). A writer using a shared memory mapping is seen
// through its modification time alone; no such writer of our files exists.
//
// Only on a local file system: on a network or FUSE one another machine may
// write unseen, so there the files are never taken as unchanged (the caller
// reads them). Not thread-safe: the caller serialises every call.
class LocalSyncFileWatch
{
public:
    // The files need not exist; their folders should.
    explicit LocalSyncFileWatch(QStringList paths, FileSystem &files = FileSystem::system());
    ~LocalSyncFileWatch();
    LocalSyncFileWatch(const LocalSyncFileWatch &) = delete;
    LocalSyncFileWatch &operator=(const LocalSyncFileWatch &) = delete;

    // Call right before reading the files: from here on every change of
    // them is noticed. Does nothing when they cannot be watched.
    void markBeforeRead();
    // True only when nothing touched the files since the last mark; the
    // first false also drops the mark, until the next markBeforeRead().
    bool unchangedSinceMark();

private:
    // True when an event since the last call concerns the files (or events
    // were lost); reads every queued event.
    bool drainEvents();
    std::vector<std::optional<FileSystem::Stamp>> stamps() const;

    const QStringList m_paths;
    FileSystem &m_files;
    int m_inotify = -1;
    // Folder watch descriptor to the names in it that matter.
    std::map<int, QStringList> m_folderNames;
    // The files' stamps at the mark; set while marked.
    std::optional<std::vector<std::optional<FileSystem::Stamp>>> m_markedStamps;
};
