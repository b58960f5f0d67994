#pragma once

#include <stdexcept>

// The sync server's storage failed a consistency check. Server-internal: it
// carries no user-facing text and becomes "500 Internal Server Error".
class LocalSyncStorageError : public std::runtime_error
{
public:
    enum class Kind { missingDatabaseWithExistingSnapshot, invalidSnapshotIdentity, todoFileBusy };

    // A replica snapshot exists but the todo file does not.
    static LocalSyncStorageError missingDatabaseWithExistingSnapshot()
    {
        return LocalSyncStorageError(Kind::missingDatabaseWithExistingSnapshot, "missingDatabaseWithExistingSnapshot");
    }
    // The snapshot's device identifier differs from its document's server identifier.
    static LocalSyncStorageError invalidSnapshotIdentity()
    {
        return LocalSyncStorageError(Kind::invalidSnapshotIdentity, "invalidSnapshotIdentity");
    }

    // Other writers kept changing the todo file between our read and our
    // commit: nothing was written, and the request may be tried again later.
    static LocalSyncStorageError todoFileBusy()
    {
        return LocalSyncStorageError(Kind::todoFileBusy, "todoFileBusy");
    }

    Kind kind() const { return m_kind; }

    friend bool operator==(const LocalSyncStorageError &a, const LocalSyncStorageError &b) { return a.m_kind == b.m_kind; }

private:
    LocalSyncStorageError(Kind kind, const char *what) : std::runtime_error(what), m_kind(kind) {}

    Kind m_kind;
};
