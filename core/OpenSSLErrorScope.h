#pragma once

#include <openssl/err.h>

// Drops, when it ends, every OpenSSL error queued on this thread since it
// began; errors queued before stay. A failure the core has already turned
// into its own answer must not linger in the thread's queue, where TLS code
// running later on the same thread (SSL_get_error) would mistake it for its
// own. Internal to the core library.
class OpenSSLErrorScope
{
public:
    OpenSSLErrorScope() { ERR_set_mark(); }
    ~OpenSSLErrorScope() { ERR_pop_to_mark(); }
    OpenSSLErrorScope(const OpenSSLErrorScope &) = delete;
    OpenSSLErrorScope &operator=(const OpenSSLErrorScope &) = delete;
};
