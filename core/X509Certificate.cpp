/*
 * Parses DER into an owned certificate, rejecting trailing bytes by checking where OpenSSL's
 * cursor stopped.
 */
#include "X509Certificate.h"

namespace X509Certificate {

Pointer fromDER(const QByteArray &der)
{
    const auto *start = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *cursor = start;
    Pointer certificate(d2i_X509(nullptr, &cursor, der.size()));
    // The handle frees any parsed certificate returned null.
    if (cursor != start + der.size())
        return nullptr;
    return certificate;
}

} // namespace X509Certificate
