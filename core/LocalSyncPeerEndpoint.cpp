/*
 * Splits endpoint text into a host and an optional port, then validates both; text() formats an
 * endpoint back into a form parse() accepts. Text in brackets is taken as an IPv6 address, text
 * with exactly one colon as HOST:PORT, and anything else as a host alone. That last case includes
 * a bare IPv6 address with several colons, which keeps the default port.
 */
#include "LocalSyncPeerEndpoint.h"

std::optional<LocalSyncPeerEndpoint> LocalSyncPeerEndpoint::parse(const QString &text)
{
    QString host = text;
    QString port;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        // For "[fd00::12]:80", close is 9, so the host is the eight characters between the
        // brackets and rest is ":80".
        host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            return std::nullopt;
        port = rest.mid(1);
        // "[::1]:" has a colon but no digits after it, so it is refused rather than falling back
        // to 4567.
        if (rest.startsWith(u':') && port.isEmpty())
            return std::nullopt;
    } else if (text.count(u':') == 1) {
        const qsizetype colon = text.indexOf(u':');
        host = text.left(colon);
        port = text.mid(colon + 1);
        if (port.isEmpty())
            return std::nullopt;
    }
    LocalSyncPeerEndpoint endpoint{host, 4567};
    if (host.isEmpty() || host.contains(u'/') || host.contains(u' '))
        return std::nullopt;
    if (!port.isEmpty()) {
        bool isNumber = false;
        const uint value = port.toUInt(&isNumber);
        // The port must lie in 1…65535 and also begin with a digit: "80" passes, while "0" fails
        // the range.
        if (!isNumber || value < 1 || value > 65535 || !port.front().isDigit())
            return std::nullopt;
        endpoint.port = static_cast<quint16>(value);
    }
    return endpoint;
}

QString LocalSyncPeerEndpoint::text() const
{
    // Only an IPv6 address has colons.
    const bool isIPv6 = host.contains(u':');
    // Host "fd00::12" with port 4567 gives "[fd00::12]:4567", which parse() reads back through its
    // bracket branch.
    return (isIPv6 ? u'[' + host + u']' : host) + u':' + QString::number(port);
}
