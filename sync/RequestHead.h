#pragma once

#include <QByteArrayView>
#include <QMap>
#include <QString>

#include <optional>

// The head of one HTTP/1.1 request to the sync server, as far as the server
// reads it. A plain value; parsing is pure and safe on any thread.
struct RequestHead {
    QString method; // as sent, compared case-sensitively
    QString path; // the request target without its query
    QMap<QString, QString> headers; // lower-case name → first value sent
    qint64 contentLength = 0; // 0 when absent or not a decimal integer

    // The value of a header by its lower-case name.
    std::optional<QString> header(const QString &lowerCaseName) const;
};

// Parses the bytes before the blank line that ends a head. Nothing when the
// bytes are not UTF-8 or the request line has fewer than two space-separated
// pieces (method and target; the HTTP version is not checked). Header lines
// are "name: value" with spaces and tabs trimmed from both; lines without a
// colon are ignored; the first of duplicate names wins.
std::optional<RequestHead> parseRequestHead(QByteArrayView bytes);
