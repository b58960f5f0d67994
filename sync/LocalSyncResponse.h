#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

struct LocalSyncDocument;

// One HTTP response of the sync server, ready to be written as bytes. Every
// response closes its connection. A plain value, safe on any thread.
struct LocalSyncResponse {
    QByteArray status; // "200 OK", "401 Unauthorized", ...
    QByteArray contentType; // empty: no Content-Type line
    QList<QPair<QByteArray, QByteArray>> extraHeaders; // written sorted by name
    QByteArray body;

    // Status lines used by the server.
    static constexpr char ok[] = "200 OK";
    static constexpr char badRequest[] = "400 Bad Request";
    static constexpr char unauthorized[] = "401 Unauthorized";
    static constexpr char forbidden[] = "403 Forbidden";
    static constexpr char notFound[] = "404 Not Found";
    static constexpr char methodNotAllowed[] = "405 Method Not Allowed";
    static constexpr char conflict[] = "409 Conflict";
    static constexpr char payloadTooLarge[] = "413 Payload Too Large";
    static constexpr char upgradeRequiredStatus[] = "426 Upgrade Required";
    static constexpr char headerFieldsTooLarge[] = "431 Request Header Fields Too Large";
    static constexpr char internalServerError[] = "500 Internal Server Error";
    static constexpr char serviceUnavailable[] = "503 Service Unavailable";

    // A status with no content type, no extra headers and an empty body.
    static LocalSyncResponse empty(const char *status);
    // "application/json" with the given body.
    static LocalSyncResponse json(const char *status, QByteArray body,
                                  QList<QPair<QByteArray, QByteArray>> extraHeaders = {});
    // The document in its sync coding with "X-Todo-Sync-Version: 3" and
    // "X-Todo-Revision"; an empty 500 when it cannot be encoded. Throws
    // std::length_error when it encodes to more than the largest document
    // a phone is sent (LocalSyncLimits), so that the cause is reported.
    static LocalSyncResponse document(const char *status, const LocalSyncDocument &document);
    // 426 with {"error":"sync_protocol_upgrade_required","expectedVersion":3}.
    static LocalSyncResponse upgradeRequired();
    // 503 with "Retry-After" in whole seconds: try the same request again then.
    static LocalSyncResponse retryLater(int seconds);

    // Status line, Content-Length, X-Content-Type-Options, Connection,
    // Content-Type when set, then the extra headers sorted by name; CR LF
    // after each line, one more before the body.
    QByteArray serialized() const;
    // The same without the body.
    QByteArray serializedHead() const;
};
