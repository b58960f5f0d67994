#pragma once

#include "Instant.h"

#include <QString>
#include <QUuid>

// The record that a todo was deleted: which one, when, and on which device.
struct LocalSyncTombstone {
    QUuid id;
    Instant deletedAt = 0;
    QString deviceID;

    // The instant by bit pattern, as it is written.
    friend bool operator==(const LocalSyncTombstone &a, const LocalSyncTombstone &b)
    {
        return a.id == b.id && InstantClock::isIdentical(a.deletedAt, b.deletedAt) && a.deviceID == b.deviceID;
    }
};
