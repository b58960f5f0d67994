/*
 * Loads and saves the sync server's replica snapshot through the injected FileSystem. The
 * version-3 file is preferred; when only the version-2 file exists, it is decoded, upgraded, and
 * written back as version 3 on that load. A returned snapshot has passed requireOneDevice, so its
 * device and its document's server identifiers agree.
 */
#include "LocalSyncSnapshotStore.h"

#include "LocalSyncCodec.h"
#include "LocalSyncStorageError.h"

namespace {

void requireOneDevice(const LocalSyncReplicaSnapshot &snapshot)
{
    // A mismatch is an inconsistency in storage, not a decoding failure, so it gets its own
    // storage error.
    if (snapshot.deviceID != snapshot.document.serverDeviceID)
        throw LocalSyncStorageError::invalidSnapshotIdentity();
}

} // namespace

LocalSyncSnapshotStore::LocalSyncSnapshotStore(const QString &filePath, FileSystem &files)
    : m_currentPath(LocalSyncProtocol::snapshotFilePath(filePath, LocalSyncProtocol::currentVersion))
    , m_legacyPath(LocalSyncProtocol::snapshotFilePath(filePath, LocalSyncProtocol::legacyMergeVersion))
    , m_files(files)
{
}

std::optional<LocalSyncReplicaSnapshot> LocalSyncSnapshotStore::loadSnapshotLocked() const
{
    // Whenever the version-3 file exists it wins, even beside a version-2 file; its decode or
    // validation errors are thrown, and there is no fallback to the legacy file.
    if (const std::optional<QByteArray> current = m_files.readIfExists(m_currentPath))
        return decodedSnapshot(*current);
    const std::optional<QByteArray> legacy = m_files.readIfExists(m_legacyPath);
    if (!legacy)
        return std::nullopt;
    LocalSyncReplicaSnapshot snapshot =
        LocalSyncProtocol::upgradingLegacySnapshot(LocalSyncCodec::decode<LocalSyncReplicaSnapshot>(*legacy));
    // Written before the identity check, so the next load takes the version-3 branch and
    // decodedSnapshot instead of upgrading again.
    writeSnapshotLocked(snapshot);
    requireOneDevice(snapshot);
    return snapshot;
}

LocalSyncReplicaSnapshot LocalSyncSnapshotStore::decodedSnapshot(const QByteArray &bytes)
{
    LocalSyncReplicaSnapshot snapshot = LocalSyncCodec::decode<LocalSyncReplicaSnapshot>(bytes);
    // Validation runs before the identity check, so structural errors are reported first.
    snapshot.validate();
    requireOneDevice(snapshot);
    return snapshot;
}

void LocalSyncSnapshotStore::writeSnapshotLocked(const LocalSyncReplicaSnapshot &snapshot) const
{
    // As for the todo file: under the lock, a temporary there is a killed
    // writer's, and each would otherwise stay for good.
    m_files.removeStaleTemporaries(m_currentPath);
    m_files.writeAtomically(m_currentPath, LocalSyncCodec::encode(snapshot));
}
