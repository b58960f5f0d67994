#pragma once

#include <QString>

struct LocalSyncReplicaSnapshot;

// Constants and rules of the phone-sync protocol shared by the records, the
// merge engine and the server.
namespace LocalSyncProtocol {

// Every document, push request and snapshot handled by this code carries it.
inline constexpr qint64 currentVersion = 3;
// Only recognised to upgrade an old snapshot file.
inline constexpr qint64 legacyMergeVersion = 2;
// The request header by which a client states the version it speaks.
inline constexpr char versionHeader[] = "X-Todo-Sync-Version";
// Device identifiers are at most this many UTF-8 bytes.
inline constexpr qsizetype maximumDeviceIDBytes = 128;

// Non-empty and at most 128 bytes in UTF-8.
bool isValidDeviceID(const QString &deviceID);

// Throw LocalSyncMergeError::incompatibleProtocol / invalidDeviceID.
void requireVersion(qint64 expected, qint64 received);
void requireValidDeviceID(const QString &deviceID);

// The hidden snapshot beside a todo file D/N: D/.N.local-sync-v<version>.json.
QString snapshotFilePath(const QString &filePath, qint64 version);

// A version-2 snapshot (snapshot and document both at 2) with both versions
// set to 3, everything else unchanged, and validated. Throws
// LocalSyncMergeError: incompatibleProtocol(expected 2, …) for anything but a
// version-2 snapshot, invalidDeviceID, or what the document's validate() throws.
LocalSyncReplicaSnapshot upgradingLegacySnapshot(const LocalSyncReplicaSnapshot &snapshot);

} // namespace LocalSyncProtocol
