#pragma once

#include <QString>

#include <optional>

// Where a sync server is reached (or listens): a host name or numeric
// address and a TCP port.
struct LocalSyncPeerEndpoint {
    QString host;
    quint16 port = 4567;

    // "HOST:PORT", "[IPv6]:PORT", or a host alone (port 4567). Nothing for
    // an empty host or a port that is not 1…65535.
    static std::optional<LocalSyncPeerEndpoint> parse(const QString &text);
    // The form parse() reads back (IPv6 addresses in brackets).
    QString text() const;

    friend bool operator==(const LocalSyncPeerEndpoint &, const LocalSyncPeerEndpoint &) = default;
};
