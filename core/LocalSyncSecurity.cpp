/*
 * Lays out the bytes of the pairing exchange and hands them to OpenSSL. derivePairingKey stretches
 * a code such as one from randomPairingCode into a key, and clientProof and serverProof use that
 * key for HMAC. The salt and both proof messages are a context string followed by fields, each
 * with a 32-bit big-endian length prefix; each proof ends with the protocol version. The
 * certificate pin, a SHA-256 of the leaf's DER, enters the salt and both proofs, and
 * validatedLeafCertificatePin produces or checks it. The functions that call OpenSSL for
 * randomness, digests, HMAC, PBKDF2 or certificates open an OpenSSLErrorScope first.
 */
#include "LocalSyncSecurity.h"

#include "OpenSSLErrorScope.h"
#include "TodoFieldLimits.h"
#include "X509Certificate.h"

#include <QTextBoundaryFinder>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <limits>

namespace LocalSyncSecurity {

namespace {

// The protocol version both proofs end with.
constexpr std::uint32_t proofProtocolVersion = 3;
// Pairing keys and HMAC-SHA256 tags are SHA-256 sized.
constexpr int sha256ByteCount = 32;
// normalizedDeviceName counts this limit in grapheme clusters through firstCharacters, not in
// UTF-16 units.
constexpr int maximumDeviceNameCharacters = 80;
const QString defaultDeviceName = QStringLiteral("iPhone");

// One overload views a QByteArray as the unsigned bytes OpenSSL takes; the other copies a context
// string into a QByteArray.
const unsigned char *bytesOf(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

QByteArray bytesOf(std::string_view text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// Proof messages and the salt are concatenations of these fields.
void appendUInt32(QByteArray &message, std::uint32_t value)
{
    // Writes the most significant byte first: the value 3 appends 00 00 00 03.
    message.append(static_cast<char>(value >> 24));
    message.append(static_cast<char>(value >> 16));
    message.append(static_cast<char>(value >> 8));
    message.append(static_cast<char>(value));
}

void appendLengthPrefixed(QByteArray &message, const QByteArray &field)
{
    // The prefix is 32 bits wide, so a longer field throws instead of having its length wrap.
    if (static_cast<quint64>(field.size()) > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("length-prefixed field longer than 4294967295 bytes");
    appendUInt32(message, static_cast<std::uint32_t>(field.size()));
    message.append(field);
}

// The first `count` user-perceived characters (extended grapheme clusters).
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Each toNextBoundary step passes one grapheme. The loop stops at the end of the text, so a
    // text shorter than count comes back whole; a flag emoji counts once though it is four UTF-16
    // units.
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

std::uint64_t foldBigEndian(const QByteArray &bytes)
{
    std::uint64_t value = 0;
    // Folds the bytes most significant first, so eight bytes cover the whole 64-bit range.
    for (const char byte : bytes)
        value = (value << 8) | static_cast<unsigned char>(byte);
    return value;
}

} // namespace

const RandomSource &systemRandomSource()
{
    // The static lambda is built once, on first use, and shared by every caller.
    static const RandomSource source = [](std::span<unsigned char> bytes) -> std::int32_t {
        // RAND_bytes takes an int count, so a larger span fails with -1 rather than being
        // truncated.
        if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
            return -1;
        const OpenSSLErrorScope errorScope;
        if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) == 1)
            return 0;
        // Masking to 31 bits keeps the OpenSSL code non-negative within int32; -1 stands for a
        // failure that queued no code.
        const unsigned long code = ERR_peek_last_error();
        // OpenSSL packs library and reason into 31 bits.
        return code == 0 ? -1 : static_cast<std::int32_t>(code & 0x7FFFFFFFUL);
    };
    return source;
}

QByteArray randomBytes(int count, const RandomSource &source)
{
    // A count below 1 is reported as bad input, not as a generator failure.
    if (count < 1)
        throw LocalSyncSecurityError(LocalSyncSecurityError::Kind::invalidPairingInput);
    // Left uninitialised, because the source either fills every byte or returns a failure status
    // that throws.
    QByteArray bytes(count, Qt::Uninitialized);
    const std::int32_t status =
        source(std::span(reinterpret_cast<unsigned char *>(bytes.data()), static_cast<std::size_t>(count)));
    if (status != 0)
        throw LocalSyncSecurityError::randomGenerationFailed(status);
    return bytes;
}

QString randomPairingCode(const RandomSource &source)
{
    // 2^64 = 18446744073709551616, and its remainder modulo 10^10 is 3709551616. The draws from
    // that bound up to 2^64 number 18446744070000000000, an exact multiple of 10^10, so every code
    // is equally likely.
    constexpr std::uint64_t codeSpace = 10'000'000'000ULL;
    // 2^64 mod 10^10: values below it would make low codes more likely.
    constexpr std::uint64_t rejectionBound = 3'709'551'616ULL;
    static_assert((std::numeric_limits<std::uint64_t>::max() - codeSpace + 1) % codeSpace == rejectionBound);
    std::uint64_t value = 0;
    // A draw below the bound is thrown away and redrawn, which happens about once in five billion
    // draws.
    do {
        value = foldBigEndian(randomBytes(8, source));
    } while (value < rejectionBound);
    // Zero-padded to ten digits: a remainder of 42 gives "0000000042".
    return QString::asprintf("%010llu", static_cast<unsigned long long>(value % codeSpace));
}

bool isValidPairingCode(const QString &code)
{
    // Checking UTF-8 bytes means any non-ASCII digit becomes bytes outside '0'…'9', or changes the
    // length, and is refused.
    const QByteArray utf8 = code.toUtf8();
    if (utf8.size() != pairingCodeDigitCount)
        return false;
    return std::all_of(utf8.cbegin(), utf8.cend(), [](char byte) { return byte >= '0' && byte <= '9'; });
}

QString normalizedDeviceName(const QString &name)
{
    // Trimming happens before the empty test, so a name of only spaces becomes the default name.
    const QString trimmed = TodoFieldLimits::trimmed(name);
    return firstCharacters(trimmed.isEmpty() ? defaultDeviceName : trimmed, maximumDeviceNameCharacters);
}

std::optional<QByteArray> derivePairingKey(const QString &code, const QByteArray &nonce, const QByteArray &certificatePin)
{
    // Malformed inputs give nothing instead of a key derived from them.
    if (!isValidPairingCode(code) || nonce.size() != pairingNonceByteCount
        || certificatePin.size() != certificatePinByteCount)
        return std::nullopt;
    // Salt layout: the context bytes, then 00 00 00 20 and the 32 nonce bytes, then 00 00 00 20
    // and the 32 pin bytes.
    QByteArray salt = bytesOf(pairingSaltContext);
    appendLengthPrefixed(salt, nonce);
    appendLengthPrefixed(salt, certificatePin);
    // The code's UTF-8 here is exactly its ten ASCII digits, as checked above.
    return pbkdf2HMACSHA256(code.toUtf8(), salt, pairingKDFIterations, sha256ByteCount);
}

QByteArray clientProof(const QByteArray &pairingKey, const QByteArray &nonce, const QByteArray &certificatePin,
                       const QString &deviceName)
{
    // The length prefixes keep fields apart, so bytes cannot move from one field to the next and
    // yield the same message.
    QByteArray message = bytesOf(clientProofContext);
    appendLengthPrefixed(message, nonce);
    appendLengthPrefixed(message, certificatePin);
    // The name is normalised here, so an untrimmed or overlong name proves the same as its
    // normalised form.
    appendLengthPrefixed(message, normalizedDeviceName(deviceName).toUtf8());
    appendUInt32(message, proofProtocolVersion);
    return hmacSHA256(pairingKey, message);
}

QByteArray serverProof(const QByteArray &pairingKey, const QByteArray &nonce, const QByteArray &certificatePin,
                       const QString &deviceName, const QByteArray &clientProof, const QString &token)
{
    // The server proof repeats the client's fields and adds the client's proof and the token, so
    // it ties the answer to that one client proof and that token.
    QByteArray message = bytesOf(serverProofContext);
    appendLengthPrefixed(message, nonce);
    appendLengthPrefixed(message, certificatePin);
    appendLengthPrefixed(message, normalizedDeviceName(deviceName).toUtf8());
    appendLengthPrefixed(message, clientProof);
    appendLengthPrefixed(message, token.toUtf8());
    appendUInt32(message, proofProtocolVersion);
    return hmacSHA256(pairingKey, message);
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    // CRYPTO_memcmp compares a fixed length, so the lengths are checked first; only the bytes are
    // compared without an early exit.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), static_cast<std::size_t>(a.size())) == 0;
}

QByteArray certificatePin(const QByteArray &certificateDER)
{
    const OpenSSLErrorScope errorScope;
    QByteArray digest(certificatePinByteCount, Qt::Uninitialized);
    unsigned int length = 0;
    // A digest failure, or a digest of any length but 32, throws instead of returning a short pin.
    if (EVP_Digest(certificateDER.constData(), static_cast<std::size_t>(certificateDER.size()),
                   reinterpret_cast<unsigned char *>(digest.data()), &length, EVP_sha256(), nullptr)
            != 1
        || length != static_cast<unsigned int>(certificatePinByteCount))
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

QString hexadecimalCertificatePin(const QByteArray &pin)
{
    return QString::fromLatin1(pin.toHex());
}

std::optional<QByteArray> validatedLeafCertificatePin(const QList<QByteArray> &chain,
                                                      const std::optional<QByteArray> &expectedPin)
{
    // An empty chain is refused. Only the first certificate is examined, and the rest of the chain
    // is ignored.
    if (chain.isEmpty())
        return std::nullopt;
    const OpenSSLErrorScope errorScope;
    const QByteArray &leafDER = chain.first();
    // The pin covers exactly the certificate's encoding, so nothing may follow it.
    const X509Certificate::Pointer leaf = X509Certificate::fromDER(leafDER);
    if (!leaf)
        return std::nullopt;
    // X509_get0_pubkey returns a borrowed key that is not freed here.
    EVP_PKEY *publicKey = X509_get0_pubkey(leaf.get());
    // The signature must verify with the leaf's own key. The time check after it then needs
    // notBefore strictly in the past and notAfter strictly in the future.
    if (!publicKey || X509_verify(leaf.get(), publicKey) != 1)
        return std::nullopt;
    // X509_cmp_current_time answers 0 for an unreadable time.
    if (X509_cmp_current_time(X509_get0_notBefore(leaf.get())) >= 0
        || X509_cmp_current_time(X509_get0_notAfter(leaf.get())) <= 0)
        return std::nullopt;
    // The pin is taken over the exact DER given. When an expected pin is present, it is compared
    // through constantTimeEquals.
    QByteArray pin = certificatePin(leafDER);
    if (expectedPin && !constantTimeEquals(pin, *expectedPin))
        return std::nullopt;
    return pin;
}

QByteArray hmacSHA256(const QByteArray &key, const QByteArray &message)
{
    // OpenSSL's HMAC takes the key length as an int.
    if (key.size() > std::numeric_limits<int>::max())
        throw std::length_error("HMAC key longer than OpenSSL accepts");
    const OpenSSLErrorScope errorScope;
    QByteArray tag(sha256ByteCount, Qt::Uninitialized);
    unsigned int length = 0;
    // A zero-length key still needs a valid pointer.
    static const unsigned char emptyKey = 0;
    const unsigned char *keyBytes = key.isEmpty() ? &emptyKey : bytesOf(key);
    // HMAC returns null on failure; a tag of any length but 32 also counts as a failure.
    if (!HMAC(EVP_sha256(), keyBytes, static_cast<int>(key.size()), bytesOf(message),
              static_cast<std::size_t>(message.size()), reinterpret_cast<unsigned char *>(tag.data()), &length)
        || length != static_cast<unsigned int>(sha256ByteCount))
        throw std::runtime_error("HMAC-SHA256 failed");
    return tag;
}

std::optional<QByteArray> pbkdf2HMACSHA256(const QByteArray &password, const QByteArray &salt, int iterations,
                                           int keyLength)
{
    constexpr qsizetype openSSLLimit = std::numeric_limits<int>::max();
    // A non-positive key length, or a password or salt longer than an int holds, is refused here.
    // The iteration count is left to PKCS5_PBKDF2_HMAC to accept or refuse.
    if (keyLength < 1 || password.size() > openSSLLimit || salt.size() > openSSLLimit)
        return std::nullopt;
    const OpenSSLErrorScope errorScope;
    QByteArray key(keyLength, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()), bytesOf(salt),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(), keyLength,
                          reinterpret_cast<unsigned char *>(key.data()))
        != 1)
        return std::nullopt;
    return key;
}

} // namespace LocalSyncSecurity
