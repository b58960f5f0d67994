#pragma once

#include "LocalSyncSecurity.h"

#include <string>

// The TLS application protocol both ends of sync speak, in the ALPN wire
// form OpenSSL takes (one length byte, then the name).
namespace LocalSyncApplicationProtocol {

inline const std::string &wire()
{
    static const std::string bytes =
        std::string(1, static_cast<char>(LocalSyncSecurity::tlsApplicationProtocol.size()))
        + std::string(LocalSyncSecurity::tlsApplicationProtocol);
    return bytes;
}

} // namespace LocalSyncApplicationProtocol
