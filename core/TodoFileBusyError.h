#pragma once

#include "PosixError.h"

#include <cerrno>
#include <chrono>

// Another holder kept a todo file's lock for longer than the caller would
// wait (FileSystem::lockTodoFile): nothing was read or written, and the same
// step may simply be tried again later. Carries EWOULDBLOCK, with the
// file-lock wording "Todo file lockf failed for <lock file>: …".
class TodoFileBusyError : public PosixError
{
public:
    TodoFileBusyError(const QString &lockPath, std::chrono::milliseconds waited)
        : PosixError(EWOULDBLOCK, QStringLiteral("Todo file lockf failed for %1: locked by another program%2")
                                      .arg(lockPath, waited.count() > 0 ? QStringLiteral(" for over %1 ms").arg(waited.count())
                                                                        : QString())),
          m_waited(waited)
    {
    }

    // How long the caller waited before giving up.
    std::chrono::milliseconds waited() const { return m_waited; }

private:
    std::chrono::milliseconds m_waited;
};
