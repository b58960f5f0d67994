#pragma once

#include <QString>

#include <stdexcept>

// A failure of the reference peer (the phone's side of sync). what() is the
// Korean text shown to the user in UTF-8; it never contains the token.
class LocalSyncPeerError : public std::runtime_error
{
public:
    enum class Kind {
        // TCP: the name did not resolve, nothing answered, or time ran out.
        connectionFailed,
        // TLS 1.3 with our ALPN name could not be agreed.
        tlsFailed,
        // The presented certificate is not self-signed and currently valid.
        invalidCertificate,
        // The presented certificate is not the one pinned at pairing.
        certificatePinMismatch,
        // The server's answer is not what the protocol allows.
        protocolViolation,
        // The server refused the pairing proof (wrong, used or expired code,
        // or attempts blocked); it never says which.
        pairingRefused,
        // The server's proof does not match: it does not know the code.
        serverProofMismatch,
        // The server refused the token: pair again.
        unauthorized,
        // The server asks for another protocol version.
        upgradeRequired,
        // The request is larger than the server accepts (413).
        tooLarge,
        // The server's todo file stayed busy through every retry (503).
        serverBusy,
        // Any other status code.
        unexpectedStatus,
        // No pairing has been stored yet.
        notPaired,
        // The state file exists but cannot be read or used.
        unreadableState,
        // Every push met a newer revision on the server.
        conflictsPersist,
    };

    LocalSyncPeerError(Kind kind, const QString &description);

    Kind kind() const { return m_kind; }
    QString localizedDescription() const { return QString::fromUtf8(what()); }

private:
    Kind m_kind;
};
