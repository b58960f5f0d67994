#pragma once

#include <QByteArray>

#include <openssl/x509.h>

#include <memory>

// Owning handles on OpenSSL's parsed certificates; internal to the core library.
namespace X509Certificate {

struct Deleter {
    void operator()(X509 *certificate) const { X509_free(certificate); }
};
using Pointer = std::unique_ptr<X509, Deleter>;

// The one certificate that the DER bytes encode, exactly and with nothing
// after it; null otherwise.
Pointer fromDER(const QByteArray &der);

} // namespace X509Certificate
