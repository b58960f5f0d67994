#pragma once

#include "Instant.h"
#include "LocalSyncSecurityError.h"

#include <QByteArray>
#include <QString>

#include <string_view>

#include <openssl/types.h>

namespace LocalSyncSecurity {

// The one host name every server certificate names in subjectAltName. Phones
// pin the certificate rather than check the name, so it never has to resolve.
inline constexpr std::string_view serverCertificateHostName = "zedazur-sync.local";

// Builds and signs a self-signed X.509 v3 server certificate for an ECDSA
// P-256 key and returns its DER bytes. Its extensions say: not a CA
// (critical), digital signatures only (critical), TLS server authentication,
// and the one DNS name serverCertificateHostName. The serial is read as an
// unsigned number; an all-zero serial is written as 1.
//
// Throws LocalSyncSecurityError, leaving nothing behind (nor in the thread's
// OpenSSL error queue):
// - certificateCreationFailed when notAfter is not later than notBefore, a
//   time lies outside the years 1950 to 9999, or the serial is not 1 to 20
//   bytes (all checked before the key is touched), or when the result does
//   not parse;
// - publicKeyUnavailable when privateKey is null or has no encoded public key;
// - invalidPublicKey unless that is a 65-byte uncompressed point on P-256;
// - signatureFailed when ECDSA-SHA256 signing fails (say, a public-only key).
QByteArray makeSelfSignedServerCertificate(EVP_PKEY *privateKey, const QByteArray &serialNumber, Instant notBefore,
                                           Instant notAfter, const QString &commonName);

} // namespace LocalSyncSecurity
