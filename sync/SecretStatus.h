#pragma once

#include <cstdint>

// The outcome of a secret-store operation, numbered as the platform's
// keychain numbers it, because callers and user-facing texts show it.
namespace SecretStatus {

inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t itemNotFound = -25300;
inline constexpr std::int32_t duplicateItem = -25299;
// The store or the item is locked and could not be unlocked.
inline constexpr std::int32_t interactionNotAllowed = -25308;
// The Secret Service failed or went away (bus error, no default keyring).
inline constexpr std::int32_t notAvailable = -25291;
// Reading, writing or syncing a file of the fallback store failed.
inline constexpr std::int32_t ioError = -36;

} // namespace SecretStatus
