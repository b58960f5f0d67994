#pragma once

#include <QString>

// The reverse-DNS prefix that names this program's stored secrets.
namespace ApplicationIdentifier {

inline const QString prefix = QStringLiteral("app.zedazur");
// The generic-password service of the sync service's secrets: the TLS
// certificate bytes and the connection token, told apart by their accounts.
inline const QString mobileSyncService = prefix + QStringLiteral(".zedazur.mobile-sync");

} // namespace ApplicationIdentifier
