/*
 * Reads one HTTP request incrementally from chunks of bytes. Until the blank line ending the head
 * has been seen, receive() feeds receiveHead; after that, receiveBody. m_buffer holds whatever
 * bytes have not been consumed yet. An empty Outcome asks for more data. cancel means the peer
 * closed before the head was complete, reject carries a status, and request hands over the head
 * and the body. The body limit is chosen per request by m_bodyLimit once the head has been parsed.
 */
#include "LocalSyncRequestReader.h"

#include "LocalSyncLimits.h"
#include "LocalSyncResponse.h"

namespace {

using Outcome = LocalSyncRequestReader::Outcome;

Outcome rejection(const char *status)
{
    return {Outcome::Kind::reject, status, 0, {}, {}};
}

Outcome tooLarge(qint64 declared, qint64 received)
{
    // The third value is the declared length minus the bytes already received, never below 0:
    // declared 5000 with 1200 received gives 3800.
    return {Outcome::Kind::reject, LocalSyncResponse::payloadTooLarge, std::max<qint64>(0, declared - received), {}, {}};
}

} // namespace

qint64 LocalSyncRequestReader::unauthenticatedBodyLimit(const RequestHead &head)
{
    // Only the exact path "/pair" gets the pairing limit; every other path gets the general
    // request limit.
    return head.path == u"/pair" ? LocalSyncLimits::maximumPairingBodyBytes : LocalSyncLimits::maximumRequestBodyBytes;
}

Outcome LocalSyncRequestReader::receive(QByteArrayView chunk, bool peerCompleted)
{
    return m_headDone ? receiveBody(chunk, peerCompleted) : receiveHead(chunk, peerCompleted);
}

Outcome LocalSyncRequestReader::receiveHead(QByteArrayView chunk, bool peerCompleted)
{
    // The terminator may straddle the previous chunk's end.
    const qsizetype searchFrom = std::max<qsizetype>(0, m_buffer.size() - 3);
    m_buffer.append(chunk);
    const qsizetype terminator = m_buffer.indexOf("\r\n\r\n", searchFrom);
    if (terminator < 0) {
        if (m_buffer.size() > maximumHeadBytes)
            return rejection(LocalSyncResponse::headerFieldsTooLarge);
        if (peerCompleted)
            return {Outcome::Kind::cancel};
        return {};
    }

    // The limit holds however the head arrived, its blank line included.
    if (terminator + 4 > maximumHeadBytes)
        return rejection(LocalSyncResponse::headerFieldsTooLarge);
    std::optional<RequestHead> head = parseRequestHead(QByteArrayView(m_buffer).first(terminator));
    if (!head || head->contentLength < 0)
        return rejection(LocalSyncResponse::badRequest);
    // Browsers send Origin; a web page must not reach the sync API.
    if (head->headers.contains(QStringLiteral("origin")))
        return rejection(LocalSyncResponse::forbidden);
    m_maximumBodyBytes = m_bodyLimit(*head);
    if (head->contentLength > m_maximumBodyBytes)
        return tooLarge(head->contentLength, m_buffer.size() - (terminator + 4));

    m_head = std::move(*head);
    m_headDone = true;
    // After this, the buffer holds only body bytes.
    m_buffer.remove(0, terminator + 4);
    return bodyOutcome(peerCompleted);
}

Outcome LocalSyncRequestReader::receiveBody(QByteArrayView chunk, bool peerCompleted)
{
    m_buffer.append(chunk);
    // The declared length is already within the limit, so reaching this point means the body has
    // run past that limit.
    if (m_buffer.size() > m_maximumBodyBytes)
        return tooLarge(m_head.contentLength, m_buffer.size());
    return bodyOutcome(peerCompleted);
}

Outcome LocalSyncRequestReader::bodyOutcome(bool peerCompleted)
{
    if (m_buffer.size() >= m_head.contentLength) {
        // Any bytes after the declared body, such as a pipelined request, are dropped.
        m_buffer.truncate(m_head.contentLength);
        return {Outcome::Kind::request, nullptr, 0, std::move(m_head), std::move(m_buffer)};
    }
    // The peer closed before sending the full body.
    if (peerCompleted)
        return rejection(LocalSyncResponse::badRequest);
    return {};
}
