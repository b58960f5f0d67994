#pragma once

#include "MobileSyncKeyringError.h"
#include "SecretItemAttributes.h"

#include <QString>

#include <cstdint>
#include <optional>

class SecretStore;

// The connection token a paired phone presents, kept as one generic-password
// item of the secret store: service ApplicationIdentifier::mobileSyncService,
// account "mac-auth-token", the token's UTF-8 bytes as the value. A token is
// valid for storing and loading only when it is non-empty and at most 1024
// UTF-8 bytes. Nothing here logs or shows the token.
//
// Blocking (the secret store may ask a daemon); any thread.
namespace MobileSyncKeyring {

inline constexpr qsizetype maximumTokenBytes = 1024;

SecretItemAttributes tokenItem();

// Updates the stored token, or adds it when there is none. Throws
// MobileSyncKeyringError: SecretStatus::invalidValue "저장" for an empty or over-long token (the
// store untouched), the add's status with "저장", any other update failure
// with "갱신".
void saveToken(SecretStore &store, const QString &token);
// The stored token; nothing when there is none, the store fails, or the
// value is not UTF-8, empty, or longer than 1024 bytes.
std::optional<QString> loadToken(SecretStore &store);
// Removes the stored token; a missing one is fine. Throws
// MobileSyncKeyringError with "삭제" for any other failure.
void deleteToken(SecretStore &store);

} // namespace MobileSyncKeyring
