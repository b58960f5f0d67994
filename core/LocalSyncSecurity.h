#pragma once

#include "LocalSyncSecurityError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

// Pairing cryptography of local sync: the code a phone types, the key both
// sides stretch from it, the proofs they exchange and the certificate pin.
// Every function is pure and safe to call from any thread. All primitives are
// OpenSSL's; this file only lays out the bytes they work on. A failure inside
// OpenSSL leaves nothing in the calling thread's OpenSSL error queue.
namespace LocalSyncSecurity {

inline constexpr int certificatePinByteCount = 32;
inline constexpr int pairingNonceByteCount = 32;
inline constexpr int pairingCodeDigitCount = 10;
inline constexpr int pairingKDFIterations = 600000;
inline constexpr std::string_view tlsApplicationProtocol = "zezazod-sync/3";
// Leading bytes of the PBKDF2 salt and of the two proof messages.
inline constexpr std::string_view pairingSaltContext = "Example sync pairing salt label v3";
inline constexpr std::string_view clientProofContext = "Dhokdxi mtmrj qbhx yjdvvf aaceo d7";
inline constexpr std::string_view serverProofContext = "Dcpqorr pvbxr bjet pqidfd akakn p7";

// A source of cryptographically secure bytes: fills the whole span and
// returns 0, or returns a non-zero status and leaves the span unspecified.
// Injectable so that tests can script what the generator draws.
using RandomSource = std::function<std::int32_t(std::span<unsigned char>)>;
// OpenSSL's RAND_bytes. A failure status is the OpenSSL error code that
// RAND_bytes queued, or -1 when it queued none.
const RandomSource &systemRandomSource();

// count secure random bytes. Throws invalidPairingInput when count < 1 and
// randomGenerationFailed(status) when the source fails.
QByteArray randomBytes(int count, const RandomSource &source = systemRandomSource());
// A uniformly drawn code of exactly 10 decimal digits (leading zeros kept).
// Throws randomGenerationFailed(status) when the source fails.
QString randomPairingCode(const RandomSource &source = systemRandomSource());
// True exactly for 10 ASCII digits '0'...'9' (other scripts' digits are not).
bool isValidPairingCode(const QString &code);
// Trimmed at both ends, "iPhone" when that leaves nothing, then at most the
// first 80 user-perceived characters.
QString normalizedDeviceName(const QString &name);

// The 32-byte pairing key: PBKDF2-HMAC-SHA256 of the code's ASCII digits over
// the salt context, the length-prefixed nonce and the length-prefixed pin.
// Nothing for an invalid code, a nonce or pin that is not 32 bytes, or a
// failed derivation. Costs pairingKDFIterations HMAC rounds (~0.2 s).
std::optional<QByteArray> derivePairingKey(const QString &code, const QByteArray &nonce, const QByteArray &certificatePin);
// The phone's proof of the pairing key over its normalised device name.
QByteArray clientProof(const QByteArray &pairingKey, const QByteArray &nonce, const QByteArray &certificatePin,
                       const QString &deviceName);
// The computer's answer: also binds the client's proof and the token it hands out.
QByteArray serverProof(const QByteArray &pairingKey, const QByteArray &nonce, const QByteArray &certificatePin,
                       const QString &deviceName, const QByteArray &clientProof, const QString &token);

// Equal lengths and equal bytes, examined without an early exit. Different
// lengths are unequal without looking at the bytes; two empty inputs are equal.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// SHA-256 of a certificate's DER bytes.
QByteArray certificatePin(const QByteArray &certificateDER);
// Lower-case hexadecimal, two digits a byte, no separators.
QString hexadecimalCertificatePin(const QByteArray &pin);
// Self-anchored check of a presented chain (DER certificates, leaf first):
// the leaf must be one well-formed certificate whose signature verifies with
// its own public key and whose validity period contains the current time.
// Returns its pin, or nothing when any check fails or expectedPin is given
// and differs.
std::optional<QByteArray> validatedLeafCertificatePin(const QList<QByteArray> &chain,
                                                      const std::optional<QByteArray> &expectedPin = std::nullopt);

// Building blocks of the above, exposed for known-answer tests.
// hmacSHA256 throws std::runtime_error only when OpenSSL itself fails (no
// memory, no provider), which the proof functions pass on.
QByteArray hmacSHA256(const QByteArray &key, const QByteArray &message);
// Nothing when OpenSSL refuses the parameters or fails.
std::optional<QByteArray> pbkdf2HMACSHA256(const QByteArray &password, const QByteArray &salt, int iterations,
                                           int keyLength);

} // namespace LocalSyncSecurity
