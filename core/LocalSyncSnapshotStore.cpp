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

} // namespace

LocalSyncSnapshotStore::LocalSyncSnapshotStore(const QString &todoFilePath)
    : m_currentPath(LocalSyncProtocol::snapshotFilePath(todoFilePath, LocalSyncProtocol::currentVersion))
    , m_legacyPath(LocalSyncProtocol::snapshotFilePath(todoFilePath, LocalSyncProtocol::legacyMergeVersion))
{
}

std::optional<LocalSyncReplicaSnapshot> LocalSyncSnapshotStore::loadSnapshotLocked() const
{
    LocalSyncReplicaSnapshot snapshot;
    if (QFileInfo::exists(m_currentPath)) {
        snapshot = readSnapshot(m_currentPath);
        snapshot.validate();
    } else if (QFileInfo::exists(m_legacyPath)) {
        snapshot = LocalSyncProtocol::upgradingLegacySnapshot(readSnapshot(m_legacyPath));
        writeSnapshotLocked(snapshot);
    } else {
        return std::nullopt;
    }
    if (snapshot.deviceID != snapshot.document.serverDeviceID)
        throw LocalSyncStorageError::invalidSnapshotIdentity();
    return snapshot;
}

void LocalSyncSnapshotStore::writeSnapshotLocked(const LocalSyncReplicaSnapshot &snapshot) const
{
    AtomicFile::write(m_currentPath, LocalSyncCodec::encode(snapshot));
}
