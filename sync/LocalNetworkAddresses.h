#pragma once

#include <QStringList>

// The numeric addresses at which a phone on the same network can reach this
// computer: those of the interfaces that are up, IPv4 first, then global
// and unique-local IPv6; loopback and link-local addresses are left out.
namespace LocalNetworkAddresses {

QStringList current();

// Where a server bound to `bindAddress` can be reached: that address when
// it names one, else current(); 127.0.0.1 when there is none at all.
QStringList reachableAt(const QString &bindAddress);

} // namespace LocalNetworkAddresses
