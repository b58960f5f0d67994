#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// SHA-256 fingerprints of server certificates, as a user trusts one: kept
// as 64 upper-case hexadecimal digits, shown in pairs with colons (as
// `openssl x509 -fingerprint -sha256` prints them).
namespace CalDAVCertificate {

QString fingerprintOfDer(const QByteArray &der);
// What a user typed or pasted, in either form, any case, with or without
// colons or spaces; none when it is no SHA-256 fingerprint.
std::optional<QString> normalized(const QString &text);
QString displayed(const QString &fingerprint);

} // namespace CalDAVCertificate
