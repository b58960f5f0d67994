#pragma once

#include "LocalSyncLimits.h"
#include "LocalSyncPeerEndpoint.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

// One blocking HTTPS exchange with a sync server, as a phone makes it: TCP,
// then TLS 1.3 only with the ALPN name "zezazod-sync/3" and no session
// resumption. The server's certificate is not checked against any authority:
// the caller pins it (peerCertificate()) before sending anything.
//
// Every step must finish before the deadline given to open(); failures throw
// LocalSyncPeerError (connectionFailed, tlsFailed, protocolViolation).
// One thread at a time. Writes go through OpenSSL's socket BIO: a program
// using this should ignore SIGPIPE, as the `zedazur` tool does, so that a
// server closing early is reported rather than ending the process.
class LocalSyncPeerConnection
{
public:
    struct Response {
        int status = 0;
        QMap<QByteArray, QByteArray> headers; // lower-case names, first value kept
        QByteArray body;
    };

    // Bounds on what a server may send back.
    static constexpr qsizetype maximumHeadBytes = 16384;
    static constexpr qsizetype maximumBodyBytes = LocalSyncLimits::maximumDocumentBytes;

    static std::unique_ptr<LocalSyncPeerConnection> open(const LocalSyncPeerEndpoint &endpoint,
                                                         std::chrono::milliseconds timeout);
    ~LocalSyncPeerConnection();
    LocalSyncPeerConnection(const LocalSyncPeerConnection &) = delete;
    LocalSyncPeerConnection &operator=(const LocalSyncPeerConnection &) = delete;

    // DER of the leaf certificate the server presented.
    const QByteArray &peerCertificate() const { return m_peerCertificate; }

    // Sends one request (HTTP/1.1, "Connection: close") and reads the
    // response, whose Content-Length it requires.
    Response exchange(const QByteArray &method, const QByteArray &path, const QMap<QByteArray, QByteArray> &headers,
                      const QByteArray &body = {});

private:
    struct State;
    explicit LocalSyncPeerConnection(std::unique_ptr<State> state);

    std::unique_ptr<State> m_state;
    QByteArray m_peerCertificate;
};
