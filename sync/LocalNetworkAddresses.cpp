/*
 * Lists this computer's numeric addresses by walking getifaddrs(): interfaces that are down or
 * loopback are skipped, usableAddress() drops unwanted ranges and formats the rest, and the
 * results are kept once each per family and returned IPv4 first. reachableAt() uses that list only
 * for an empty or wildcard bind address.
 */
#include "LocalNetworkAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <memory>
#include <optional>

namespace {

std::optional<QString> usableAddress(const sockaddr *address)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const in_addr &ip = reinterpret_cast<const sockaddr_in *>(address)->sin_addr;
        if ((ntohl(ip.s_addr) >> 24) == 127 || (ntohl(ip.s_addr) >> 16) == 0xa9fe) // loopback, link-local
            return std::nullopt;
        inet_ntop(AF_INET, &ip, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const in6_addr &ip = reinterpret_cast<const sockaddr_in6 *>(address)->sin6_addr;
        if (IN6_IS_ADDR_LOOPBACK(&ip) || IN6_IS_ADDR_LINKLOCAL(&ip) || IN6_IS_ADDR_V4MAPPED(&ip) ||
            IN6_IS_ADDR_UNSPECIFIED(&ip))
            return std::nullopt;
        inet_ntop(AF_INET6, &ip, text, sizeof text);
    } else {
        return std::nullopt;
    }
    return QString::fromLatin1(text);
}

} // namespace

QStringList LocalNetworkAddresses::current()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    // Frees the list on every return path, including the early ones below.
    const std::unique_ptr<ifaddrs, decltype(&freeifaddrs)> owner(list, &freeifaddrs);
    QStringList ipv4, ipv6;
    for (const ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || !(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        if (const std::optional<QString> address = usableAddress(entry->ifa_addr)) {
            // usableAddress() answers nothing for families other than IPv4 and IPv6, so anything
            // else reaching here is IPv6.
            QStringList &family = entry->ifa_addr->sa_family == AF_INET ? ipv4 : ipv6;
            // An address on several interfaces is listed once.
            if (!family.contains(*address))
                family.append(*address);
        }
    }
    return ipv4 + ipv6;
}

QStringList LocalNetworkAddresses::reachableAt(const QString &bindAddress)
{
    // A specific address is returned as given, without checking that this computer has it.
    if (!bindAddress.isEmpty() && bindAddress != QStringLiteral("0.0.0.0") && bindAddress != QStringLiteral("::"))
        return {bindAddress};
    QStringList addresses = current();
    // With no usable interface the loopback address is still offered, so the list is never empty.
    if (addresses.isEmpty())
        addresses.append(QStringLiteral("127.0.0.1"));
    return addresses;
}
