#pragma once

#include "Instant.h"

#include <QString>
#include <QUuid>

// The record that a todo was deleted: which one, when, and on which device.
struct LocalSyncTombstone {
    QUuid id;
    Instant deletedAt = 0;
    QString deviceID;

    friend bool operator==(const LocalSyncTombstone &, const LocalSyncTombstone &) = default;
};
