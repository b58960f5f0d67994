#pragma once

#include <QString>

// Holds the two locks every todo-file operation runs under, for the life of
// the object: the process-wide lock first (one for all files, because POSIX
// record locks do not exclude a second user inside the same process), then
// an exclusive lockf lock on the hidden lock file "." + name + ".lock" beside
// the todo file (created 0600, never deleted). Released in reverse order.
// Neither lock is re-entrant: code holding one must not take another.
class TodoFileLock
{
public:
    // Creates the todo file's folder when missing. Blocks until both locks are
    // held. Throws PosixError ("Todo file open failed for …", "Todo file
    // lockf failed for …") with nothing held.
    explicit TodoFileLock(const QString &todoFilePath);
    ~TodoFileLock();
    TodoFileLock(const TodoFileLock &) = delete;
    TodoFileLock &operator=(const TodoFileLock &) = delete;

    static QString lockFilePath(const QString &todoFilePath);

private:
    int m_fd = -1;
};

// Creates a folder and its parents. Throws PosixError.
void createFolder(const QString &path);
