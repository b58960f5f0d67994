#pragma once

#include <QString>

// What a phone sends to pair: the window's nonce and its proof over its
// device name, both in Base64, as it sent them.
struct LocalSyncPairRequest {
    QString nonce;
    QString deviceName;
    QString clientProof;
};
