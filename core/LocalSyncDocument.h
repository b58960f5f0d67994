#pragma once

#include "LocalSyncProtocol.h"
#include "LocalSyncTombstone.h"
#include "TodoItem.h"

#include <QList>

// The authoritative sync state the computer holds and sends to the phone:
// the live todos, the deletions and a revision that grows by one with every
// committed change (0 for a document never committed).
struct LocalSyncDocument {
    qint64 protocolVersion = LocalSyncProtocol::currentVersion;
    quint64 revision = 0;
    QString serverDeviceID;
    QList<TodoItem> items;
    QList<LocalSyncTombstone> tombstones;

    // Throws LocalSyncMergeError: incompatibleProtocol(3, protocolVersion),
    // then invalidDeviceID for serverDeviceID. Items and tombstones are not
    // inspected.
    void validate() const;

    friend bool operator==(const LocalSyncDocument &, const LocalSyncDocument &) = default;
};
