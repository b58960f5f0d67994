#pragma once

#include "RequestHead.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

// Assembles one request from the chunks a connection receives: first the
// head up to the blank line, then the declared body. Pure byte logic with
// the server's limits, so it is tested without sockets. One reader per
// connection, used by one thread at a time.
//
// The head, up to and including its blank line, may take 16384 bytes. How
// much body it may bring is decided from the head by `bodyLimit`, so that
// only a request carrying the token can send a whole list; a declared or
// received body over it is 413.
class LocalSyncRequestReader
{
public:
    static constexpr qsizetype maximumHeadBytes = 16384;

    using BodyLimit = std::function<qint64(const RequestHead &head)>;
    // Without the token: 4096 bytes on "/pair", 64 KiB elsewhere.
    static qint64 unauthenticatedBodyLimit(const RequestHead &head);

    struct Outcome {
        enum class Kind {
            needMore, // keep receiving
            request, // complete: head and exactly contentLength body bytes
            reject, // answer `status` with an empty body
            cancel, // drop the connection without an answer
        };
        Kind kind = Kind::needMore;
        const char *status = nullptr; // for reject
        // For a 413: declared body bytes not received yet, which the client
        // may still be sending.
        qint64 unreadBodyBytes = 0;
        RequestHead head; // for request
        QByteArray body; // for request
    };

    explicit LocalSyncRequestReader(BodyLimit bodyLimit = unauthenticatedBodyLimit)
        : m_bodyLimit(std::move(bodyLimit))
    {
    }

    // Takes the next received chunk; `peerCompleted` says the peer has
    // finished sending. Once an outcome other than needMore was returned,
    // the reader must not be fed again.
    Outcome receive(QByteArrayView chunk, bool peerCompleted);

private:
    Outcome receiveHead(QByteArrayView chunk, bool peerCompleted);
    Outcome receiveBody(QByteArrayView chunk, bool peerCompleted);
    Outcome bodyOutcome(bool peerCompleted);

    BodyLimit m_bodyLimit;
    qint64 m_maximumBodyBytes = 0; // once the head is read
    QByteArray m_buffer;
    bool m_headDone = false;
    RequestHead m_head;
};
