#pragma once

#include <QString>

// The reverse-DNS prefix that names this program's stored secrets.
namespace ApplicationIdentifier {

inline const QString prefix = QStringLiteral("app.zedazur");
// The generic-password service of the sync service's secrets: the TLS
// certificate bytes and the connection token, told apart by their accounts.
inline const QString mobileSyncService = prefix + QStringLiteral(".zedazur.mobile-sync");
// The generic-password service of calendar-server (CalDAV) passwords, one
// item per account, named by the account's id.
inline const QString calendarServerService = prefix + QStringLiteral(".zedazur.caldav");

} // namespace ApplicationIdentifier
