#pragma once

#include "LocalSyncDocument.h"
#include "LocalSyncPeerConnection.h"
#include "LocalSyncPushRequest.h"

#include <QByteArray>
#include <QString>

#include <chrono>

// The phone's end of the sync protocol, one blocking request per TLS
// connection (LocalSyncPeerConnection):
// - pair(): reads the server's certificate pin from the handshake, fetches
//   "/pair-info", derives the pairing key from the typed code, the nonce and
//   the pin, sends its proof to "/pair" over a connection presenting the same
//   certificate, and accepts the token only with a matching server proof;
// - fetchTodos() and pushTodos(): "/todos" with the bearer token, over a
//   connection whose certificate must carry the pin kept at pairing. The pin
//   is checked before anything is sent, so the token never reaches another
//   server.
//
// A sync request answered 503 (the server's todo file was busy), or a
// pairing proof (the server was busy checking others), is sent again after
// the pause the server asks for (Retry-After, 1 to 30 seconds), at most
// maximumBusyRetries times.
//
// Failures throw LocalSyncPeerError. Blocking; one thread at a time.
class LocalSyncPeerClient
{
public:
    // What a successful pairing leaves the phone with.
    struct Pairing {
        QString token;
        QByteArray certificatePin; // 32 bytes
    };
    // A push's answer: accepted (200) with the new document, or refused as
    // made on an old revision (409) with the current one.
    struct PushOutcome {
        bool accepted = false;
        LocalSyncDocument document;
    };

    static constexpr std::chrono::milliseconds defaultTimeout{30000};
    static constexpr int maximumBusyRetries = 3;

    explicit LocalSyncPeerClient(LocalSyncPeerEndpoint endpoint, std::chrono::milliseconds timeout = defaultTimeout);

    // `code` must be a valid pairing code; `deviceName` is sent as given (the
    // server refuses a name that is not already normalised). With
    // `expectedPin` (from a pairing QR code), a server presenting another
    // certificate is refused before anything is sent.
    Pairing pair(const QString &code, const QString &deviceName,
                 const std::optional<QByteArray> &expectedPin = std::nullopt) const;
    LocalSyncDocument fetchTodos(const QByteArray &certificatePin, const QString &token) const;
    PushOutcome pushTodos(const QByteArray &certificatePin, const QString &token,
                          const LocalSyncPushRequest &request) const;

    // Whether a token can be sent in a header: 1 to 1024 visible ASCII characters.
    static bool isUsableToken(const QString &token);

private:
    // A connection whose certificate is self-signed and currently valid and,
    // when `expectedPin` is given, carries that pin. Also returns the pin.
    std::pair<std::unique_ptr<LocalSyncPeerConnection>, QByteArray>
    openVerified(const std::optional<QByteArray> &expectedPin) const;
    LocalSyncPeerConnection::Response syncRequest(const QByteArray &certificatePin, const QString &token,
                                                  const QByteArray &method, const QByteArray &body) const;

    LocalSyncPeerEndpoint m_endpoint;
    std::chrono::milliseconds m_timeout;
};
