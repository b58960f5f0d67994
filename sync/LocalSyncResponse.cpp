/*
 * Builds the sync server's HTTP responses as plain values and turns them into bytes. The factory
 * functions fill the status, content type, extra headers and body. serialized and serializedHead
 * then write fixed headers first and the extra ones sorted by name. document encodes through
 * LocalSyncCodec and checks the encoded size against LocalSyncLimits before wrapping it as JSON.
 */
#include "LocalSyncResponse.h"

#include "LocalSyncCodec.h"
#include "LocalSyncDocument.h"
#include "LocalSyncLimits.h"
#include "LocalSyncProtocol.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

namespace {

// Built once, then reused by every document and 426 answer.
const QByteArray versionHeaderName(LocalSyncProtocol::versionHeader);
const QByteArray currentVersionText = QByteArray::number(LocalSyncProtocol::currentVersion);

} // namespace

LocalSyncResponse LocalSyncResponse::empty(const char *status)
{
    return {status, {}, {}, {}};
}

LocalSyncResponse LocalSyncResponse::json(const char *status, QByteArray body,
                                          QList<QPair<QByteArray, QByteArray>> extraHeaders)
{
    return {status, QByteArrayLiteral("application/json"), std::move(extraHeaders), std::move(body)};
}

LocalSyncResponse LocalSyncResponse::document(const char *status, const LocalSyncDocument &document)
{
    QByteArray body;
    // A failed encoding becomes an empty 500 here. The size check below throws instead, so that
    // error reaches the caller.
    try {
        body = LocalSyncCodec::encode(document);
    } catch (const std::exception &) {
        return empty(internalServerError);
    }
    // The limit is on encoded bytes, so it can only be checked after encoding.
    if (body.size() > LocalSyncLimits::maximumDocumentBytes) {
        throw std::length_error("the sync document encodes to " + std::to_string(body.size())
                                + " bytes, over the limit of " + std::to_string(LocalSyncLimits::maximumDocumentBytes));
    }
    return json(status, std::move(body),
                {{versionHeaderName, currentVersionText},
                 {QByteArrayLiteral("X-Todo-Revision"), QByteArray::number(document.revision)}});
}

LocalSyncResponse LocalSyncResponse::upgradeRequired()
{
    // The fields in this order, as the phone's decoder has always seen them.
    const QByteArray body = QByteArrayLiteral(R"({"error":"sync_protocol_upgrade_required","expectedVersion":)")
                            + currentVersionText + '}';
    return json(upgradeRequiredStatus, body, {{versionHeaderName, currentVersionText}});
}

LocalSyncResponse LocalSyncResponse::retryLater(int seconds)
{
    return {serviceUnavailable, {}, {{QByteArrayLiteral("Retry-After"), QByteArray::number(seconds)}}, {}};
}

QByteArray LocalSyncResponse::serialized() const
{
    return serializedHead() + body;
}

QByteArray LocalSyncResponse::serializedHead() const
{
    // The const method sorts a copy. A stable sort keeps headers with the same name in the order
    // given.
    QList<QPair<QByteArray, QByteArray>> sortedHeaders = extraHeaders;
    std::stable_sort(sortedHeaders.begin(), sortedHeaders.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });

    QByteArray bytes;
    bytes += "HTTP/1.1 " + status + "\r\n";
    // Always written, 0 for an empty body, so the client knows where the answer ends.
    bytes += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    bytes += "X-Content-Type-Options: nosniff\r\n";
    bytes += "Connection: close\r\n";
    if (!contentType.isEmpty())
        bytes += "Content-Type: " + contentType + "\r\n";
    for (const auto &[name, value] : sortedHeaders)
        bytes += name + ": " + value + "\r\n";
    bytes += "\r\n";
    return bytes;
}
