#include "LocalSyncSnapshotStore.h"

#include "AtomicFile.h"
#include "LocalSyncCodec.h"
#include "LocalSyncStorageError.h"

#include <QFileInfo>

namespace {

LocalSyncReplicaSnapshot readSnapshot(const QString &path)
{
    return LocalSyncCodec::decode<LocalSyncReplicaSnapshot>(AtomicFile::read(path));
}

void requireOneDevice(const LocalSyncReplicaSnapshot &snapshot)
{
    if (snapshot.deviceID != snapshot.document.serverDeviceID)
        throw LocalSyncStorageError::invalidSnapshotIdentity();
}

} // namespace

LocalSyncSnapshotStore::LocalSyncSnapshotStore(const QString &todoFilePath)
    : m_currentPath(LocalSyncProtocol::snapshotFilePath(todoFilePath, LocalSyncProtocol::currentVersion))
    , m_legacyPath(LocalSyncProtocol::snapshotFilePath(todoFilePath, LocalSyncProtocol::legacyMergeVersion))
{
}

std::optional<LocalSyncReplicaSnapshot> LocalSyncSnapshotStore::loadSnapshotLocked() const
{
    if (QFileInfo::exists(m_currentPath))
        return decodedSnapshot(AtomicFile::read(m_currentPath));
    if (!QFileInfo::exists(m_legacyPath))
        return std::nullopt;
    LocalSyncReplicaSnapshot snapshot = LocalSyncProtocol::upgradingLegacySnapshot(readSnapshot(m_legacyPath));
    writeSnapshotLocked(snapshot);
    requireOneDevice(snapshot);
    return snapshot;
}

LocalSyncReplicaSnapshot LocalSyncSnapshotStore::decodedSnapshot(const QByteArray &bytes)
{
    LocalSyncReplicaSnapshot snapshot = LocalSyncCodec::decode<LocalSyncReplicaSnapshot>(bytes);
    snapshot.validate();
    requireOneDevice(snapshot);
    return snapshot;
}

void LocalSyncSnapshotStore::writeSnapshotLocked(const LocalSyncReplicaSnapshot &snapshot) const
{
    AtomicFile::write(m_currentPath, LocalSyncCodec::encode(snapshot));
}
