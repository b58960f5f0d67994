#pragma once

#include "RequestHead.h"

#include <QByteArray>
#include <QByteArrayView>

// Assembles one request from the chunks a connection receives: first the
// head up to the blank line, then the declared body. Pure byte logic with
// the server's limits, so it is tested without sockets. One reader per
// connection, used by one thread at a time.
class LocalSyncRequestReader
{
public:
    static constexpr qsizetype maximumReceiveBytes = 65536;
    static constexpr qsizetype maximumHeadBytes = 16384;
    static constexpr qint64 maximumBodyBytes = 2097152;
    static constexpr qint64 maximumPairingBodyBytes = 4096;

    struct Outcome {
        enum class Kind {
            needMore, // keep receiving
            request, // complete: head and exactly contentLength body bytes
            reject, // answer `status` with an empty body
            cancel, // drop the connection without an answer
        };
        Kind kind = Kind::needMore;
        const char *status = nullptr; // for reject
        RequestHead head; // for request
        QByteArray body; // for request
    };

    // Takes the next received chunk; `peerCompleted` says the peer has
    // finished sending. Once an outcome other than needMore was returned,
    // the reader must not be fed again.
    Outcome receive(QByteArrayView chunk, bool peerCompleted);

private:
    Outcome receiveHead(QByteArrayView chunk, bool peerCompleted);
    Outcome receiveBody(QByteArrayView chunk, bool peerCompleted);
    Outcome bodyOutcome(bool peerCompleted);

    QByteArray m_buffer;
    bool m_headDone = false;
    RequestHead m_head;
};
