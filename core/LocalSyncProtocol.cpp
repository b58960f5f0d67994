#include "LocalSyncProtocol.h"

#include "LocalSyncMergeError.h"
#include "LocalSyncReplicaSnapshot.h"

#include <QFileInfo>

namespace LocalSyncProtocol {

bool isValidDeviceID(const QString &deviceID)
{
    // Bytes are counted, not characters: 43 three-byte Hangul characters make 129 bytes and fail.
    return !deviceID.isEmpty() && deviceID.toUtf8().size() <= maximumDeviceIDBytes;
}

void requireVersion(qint64 expected, qint64 received)
{
    if (received != expected)
        throw LocalSyncMergeError::incompatibleProtocol(expected, received);
}

void requireValidDeviceID(const QString &deviceID)
{
    if (!isValidDeviceID(deviceID))
        throw LocalSyncMergeError::invalidDeviceID();
}

QString snapshotFilePath(const QString &filePath, qint64 version)
{
    const QFileInfo todoFile(filePath);
    return todoFile.path() + QStringLiteral("/.") + todoFile.fileName() + QStringLiteral(".local-sync-v")
        + QString::number(version) + QStringLiteral(".json");
}

LocalSyncReplicaSnapshot upgradingLegacySnapshot(const LocalSyncReplicaSnapshot &snapshot)
{
    // Both versions must be 2 before anything changes. The device ID and the document are checked
    // only after the bump, so validate() sees version 3.
    requireVersion(legacyMergeVersion, snapshot.protocolVersion);
    requireVersion(legacyMergeVersion, snapshot.document.protocolVersion);
    LocalSyncReplicaSnapshot upgraded = snapshot;
    upgraded.protocolVersion = currentVersion;
    upgraded.document.protocolVersion = currentVersion;
    requireValidDeviceID(upgraded.deviceID);
    upgraded.document.validate();
    return upgraded;
}

} // namespace LocalSyncProtocol
