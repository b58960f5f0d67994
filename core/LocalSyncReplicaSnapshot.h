#pragma once

#include "LocalSyncDocument.h"

// What the computer persists beside the todo file after every committed
// change: its own device identifier and the last committed document.
// `deviceID` must equal `document.serverDeviceID` (checked on load).
struct LocalSyncReplicaSnapshot {
    qint64 protocolVersion = LocalSyncProtocol::currentVersion;
    QString deviceID;
    LocalSyncDocument document;

    // Throws LocalSyncMergeError: incompatibleProtocol(3, protocolVersion),
    // invalidDeviceID for deviceID, then whatever document.validate() throws.
    void validate() const;

    friend bool operator==(const LocalSyncReplicaSnapshot &, const LocalSyncReplicaSnapshot &) = default;
};
