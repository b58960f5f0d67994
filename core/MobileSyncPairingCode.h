#pragma once

#include "Instant.h"

#include <QByteArray>
#include <QString>

// A pairing code offered to the user: the 10 digits exactly as drawn and the
// instant, 300 seconds after it was drawn, at which it stops being accepted.
struct MobileSyncPairingCode {
    QString value;
    Instant expiresAt = 0;

    friend bool operator==(const MobileSyncPairingCode &, const MobileSyncPairingCode &) = default;
};

// What a correct pairing proof earns the phone: the bearer token and the
// computer's proof that it knows the same pairing key.
struct MobileSyncPairingAcceptance {
    QString token;
    QByteArray serverProof;

    friend bool operator==(const MobileSyncPairingAcceptance &, const MobileSyncPairingAcceptance &) = default;
};
