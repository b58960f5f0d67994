#pragma once

#include "LocalSyncProtocol.h"
#include "LocalSyncTombstone.h"
#include "TodoItem.h"

#include <QList>

// What the phone sends: its complete item list and its tombstones, made on
// the document revision `baseRevision`. Items it leaves out are not deleted;
// deletions travel only as tombstones.
struct LocalSyncPushRequest {
    qint64 protocolVersion = LocalSyncProtocol::currentVersion;
    quint64 baseRevision = 0;
    QString deviceID;
    QList<TodoItem> items;
    QList<LocalSyncTombstone> tombstones;

    // Throws LocalSyncMergeError: incompatibleProtocol(3, protocolVersion),
    // then invalidDeviceID for deviceID.
    void validate() const;

    friend bool operator==(const LocalSyncPushRequest &, const LocalSyncPushRequest &) = default;
};
