#pragma once

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>

// Keys and builder-made certificates for tests of the pairing cryptography.
namespace TestCertificates {

struct KeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// A fresh EC key pair on the named curve ("P-256", "P-384", "secp256k1").
Key generateECKey(const char *curveName);
// A key with only the public half of `key`.
Key publicHalf(EVP_PKEY *key);

// A certificate for `key` from the builder, valid from now + notBeforeOffset
// to now + notAfterOffset seconds, with the production common name.
QByteArray certificateValidBetween(EVP_PKEY *key, double notBeforeOffset, double notAfterOffset);
// Valid from yesterday for a year.
QByteArray currentCertificate(EVP_PKEY *key);

} // namespace TestCertificates
