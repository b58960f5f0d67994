#pragma once

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>

// The sync server's TLS identity: its ECDSA P-256 private key, the
// self-signed certificate for it, and the certificate's pin (SHA-256 of the
// DER bytes) that a paired phone remembers. A plain value; copies share the key.
struct LocalSyncTLSIdentity {
    std::shared_ptr<EVP_PKEY> privateKey;
    QByteArray certificate; // DER
    QByteArray certificatePin; // 32 bytes
};
