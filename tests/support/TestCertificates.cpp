#include "TestCertificates.h"

#include "Instant.h"
#include "LocalSyncCertificateBuilder.h"

#include <openssl/x509.h>

#include <stdexcept>

namespace TestCertificates {

Key generateECKey(const char *curveName)
{
    Key key(EVP_EC_gen(curveName));
    if (!key)
        throw std::runtime_error("EC key generation failed");
    return key;
}

Key publicHalf(EVP_PKEY *key)
{
    unsigned char *encoded = nullptr;
    const int size = i2d_PUBKEY(key, &encoded);
    const unsigned char *cursor = encoded;
    Key publicKey(size > 0 ? d2i_PUBKEY(nullptr, &cursor, size) : nullptr);
    OPENSSL_free(encoded);
    if (!publicKey)
        throw std::runtime_error("public key copy failed");
    return publicKey;
}

QByteArray certificateValidBetween(EVP_PKEY *key, double notBeforeOffset, double notAfterOffset)
{
    const Instant now = InstantClock::now();
    return LocalSyncSecurity::makeSelfSignedServerCertificate(key, QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10"),
                                                              now + notBeforeOffset, now + notAfterOffset,
                                                              QStringLiteral("Zezazod Local Sync"));
}

QByteArray currentCertificate(EVP_PKEY *key)
{
    return certificateValidBetween(key, -86400, 365 * 86400);
}

} // namespace TestCertificates
