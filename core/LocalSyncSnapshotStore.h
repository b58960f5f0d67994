#pragma once

#include "FileSystem.h"
#include "LocalSyncReplicaSnapshot.h"

#include <QString>

#include <optional>

// The replica snapshot files kept beside one todo file: the current
// version-3 file and the legacy version-2 file it replaces. The sync server
// owns one store and calls it only with its storage lock held, so the
// methods do no locking of their own. Holds only paths and the file system
// it reads and writes them through, which must outlive it.
class LocalSyncSnapshotStore
{
public:
    explicit LocalSyncSnapshotStore(const QString &filePath, FileSystem &files = FileSystem::system());

    const QString &currentPath() const { return m_currentPath; }
    const QString &legacyPath() const { return m_legacyPath; }

    // The last committed snapshot: the version-3 file, read and validated;
    // else the version-2 file upgraded, which is then written as the
    // version-3 file (atomically and durably; the version-2 file stays);
    // else none. A snapshot whose deviceID differs from its document's
    // serverDeviceID throws LocalSyncStorageError::invalidSnapshotIdentity.
    // Read, decode, validation and write failures are thrown as they come
    // (PosixError, TodoCodingError, LocalSyncMergeError).
    std::optional<LocalSyncReplicaSnapshot> loadSnapshotLocked() const;

    // The checks loadSnapshotLocked makes of a version-3 file's bytes: the
    // decoded, validated snapshot, with the same errors.
    static LocalSyncReplicaSnapshot decodedSnapshot(const QByteArray &bytes);

    // Replaces the version-3 file atomically and durably. Throws PosixError;
    // the old file stays on failure.
    void writeSnapshotLocked(const LocalSyncReplicaSnapshot &snapshot) const;

private:
    QString m_currentPath;
    QString m_legacyPath;
    FileSystem &m_files;
};
