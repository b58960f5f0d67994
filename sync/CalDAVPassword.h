#pragma once

#include "CalDAVState.h"
#include "SecretItemAttributes.h"

#include <QString>

#include <optional>

class SecretStore;

// The password of a calendar-server account, kept in the secret store (the
// desktop keyring, or the private-file fallback) as one generic-password
// item: service ApplicationIdentifier::calendarServerService, account the
// account's id, a label naming the user and server for a keyring browser.
// It is never written anywhere else, logged or shown.
//
// Blocking (the store may ask a daemon); any thread.
namespace CalDAVPassword {

SecretItemAttributes item(const CalDAVState::Account &account);

// Throws CalDAVError (secretStoreFailed) with the store's status.
void save(SecretStore &store, const CalDAVState::Account &account, const QString &password);
// None when the store has none (or fails, or holds no UTF-8).
std::optional<QString> load(SecretStore &store, const CalDAVState::Account &account);
// A missing one is fine; throws CalDAVError (secretStoreFailed) otherwise.
void remove(SecretStore &store, const CalDAVState::Account &account);

} // namespace CalDAVPassword
