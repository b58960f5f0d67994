#pragma once

#include <cerrno>
#include <cstdint>

// The outcome of a secret-store operation. Failures carry the number the C
// library gives the like error (errno), because callers and user-facing
// texts show it: "(2)" reads as "No such file or directory" to anyone who
// looks it up, as any other system error on Linux.
namespace SecretStatus {

inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t itemNotFound = ENOENT;
inline constexpr std::int32_t duplicateItem = EEXIST;
// The keyring or the item is locked and could not be unlocked.
inline constexpr std::int32_t locked = EACCES;
// The Secret Service failed or went away (bus error, no default keyring).
inline constexpr std::int32_t notAvailable = ENOTCONN;
// Reading, writing or syncing a file of the fallback store failed.
inline constexpr std::int32_t ioError = EIO;
// A value refused before the store was asked.
inline constexpr std::int32_t invalidValue = EINVAL;

} // namespace SecretStatus
