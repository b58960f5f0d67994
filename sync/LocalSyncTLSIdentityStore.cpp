/*
 * Loads the sync server's TLS key and certificate from the secret store, and creates whichever is
 * missing or unusable. loadOrCreate reads or generates the private key first, because a stored
 * certificate is kept only if it is valid now and certifies that key. Otherwise a new certificate
 * is issued and saved. makeIdentity then adds the certificate-class item and reads the key back
 * from the store, so the returned identity pairs the certificate with the stored key. The
 * file-local helpers wrap OpenSSL's PKCS#8 coding and certificate checks.
 */
#include "LocalSyncTLSIdentityStore.h"

#include "ApplicationIdentifier.h"
#include "Instant.h"
#include "LocalSyncCertificateBuilder.h"
#include "LocalSyncSecurity.h"
#include "OpenSSLErrorScope.h"
#include "SecretStore.h"
#include "X509Certificate.h"

#include <openssl/err.h>
#include <openssl/x509.h>

namespace {

const QString keyLabel = QStringLiteral("Zezazod Local Sync TLS Key");
const QString certificateLabel = QStringLiteral("Zezazod Local Sync TLS Certificate");
const QString certificateAccount = QStringLiteral("mac-tls-certificate-v1");
const QString certificateCommonName = QStringLiteral("Zezazod Local Sync");
constexpr int serialNumberByteCount = 16;
// Seconds; a new certificate's validity starts this far before the moment it is issued.
constexpr double oneDay = 86400;
// 20 years of 365 days, for a date the calendar cannot give.
constexpr double twentyYearsFallback = 630720000;

struct KeyDeleter {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};

// Takes ownership of a key returned by OpenSSL; a null key stays a null pointer, so callers test
// one value for failure.
std::shared_ptr<EVP_PKEY> adoptKey(EVP_PKEY *key)
{
    return key ? std::shared_ptr<EVP_PKEY>(key, KeyDeleter()) : nullptr;
}

// Empty on failure, with OpenSSL's reason left queued for the caller.
QByteArray encodedPKCS8(EVP_PKEY *key)
{
    // If conversion fails, info is null and size becomes -1, so the single size check below covers
    // both steps; freeing a null info does nothing.
    PKCS8_PRIV_KEY_INFO *info = EVP_PKEY2PKCS8(key);
    unsigned char *der = nullptr;
    const int size = info ? i2d_PKCS8_PRIV_KEY_INFO(info, &der) : -1;
    PKCS8_PRIV_KEY_INFO_free(info);
    if (size <= 0)
        return {};
    QByteArray bytes(reinterpret_cast<const char *>(der), size);
    // Wipes the DER key bytes before freeing OpenSSL's buffer, so the QByteArray holds the only
    // copy.
    OPENSSL_clear_free(der, static_cast<size_t>(size));
    return bytes;
}

// The private key the PKCS#8 DER bytes encode, exactly and with nothing after it.
std::shared_ptr<EVP_PKEY> decodedPKCS8(const QByteArray &der)
{
    const OpenSSLErrorScope errorScope;
    const auto *start = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *cursor = start;
    PKCS8_PRIV_KEY_INFO *info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, der.size());
    // Bytes left after the encoded key make the whole input count as undecodable; a valid key
    // followed by one extra byte yields null.
    const bool whole = info && cursor == start + der.size();
    EVP_PKEY *key = whole ? EVP_PKCS82PKEY(info) : nullptr;
    PKCS8_PRIV_KEY_INFO_free(info);
    return adoptKey(key);
}

// The certificate carries the public half of `key`.
bool certifiesKey(const QByteArray &certificate, EVP_PKEY *key)
{
    const OpenSSLErrorScope errorScope;
    const X509Certificate::Pointer parsed = X509Certificate::fromDER(certificate);
    const EVP_PKEY *publicKey = parsed ? X509_get0_pubkey(parsed.get()) : nullptr;
    // EVP_PKEY_eq returns 1 only for equal keys; 0 for a mismatch and negative values for
    // incomparable types or errors all count as not certifying.
    return publicKey && EVP_PKEY_eq(publicKey, key) == 1;
}

bool certificateIsCurrentlyValid(const QByteArray &certificate)
{
    return LocalSyncSecurity::validatedLeafCertificatePin({certificate}).has_value();
}

QString keyringStatusMessage(std::int32_t status)
{
    return QStringLiteral("키링 상태 %1").arg(status);
}

QString openSSLFailureMessage()
{
    const unsigned long code = ERR_peek_last_error();
    if (code == 0)
        return QStringLiteral("unknown error");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromUtf8(text);
}

Instant twentyYearsAfter(Instant start)
{
    const QDateTime later = InstantClock::toDateTime(start).addYears(20);
    // QDateTime gives an invalid value when 20 years would leave its range; then 20 × 365 × 86400
    // = 630720000 seconds are added instead.
    return later.isValid() ? InstantClock::fromDateTime(later) : start + twentyYearsFallback;
}

QByteArray issueCertificate(EVP_PKEY *key)
{
    const QByteArray serialNumber = LocalSyncSecurity::randomBytes(serialNumberByteCount);
    // Each issue draws 16 fresh random serial bytes. Validity runs from a day before now, so a
    // peer whose clock is up to a day behind already sees it started, until 20 calendar years
    // after now.
    const Instant now = InstantClock::now();
    return LocalSyncSecurity::makeSelfSignedServerCertificate(key, serialNumber, now - oneDay, twentyYearsAfter(now),
                                                              certificateCommonName);
}

SecretItemAttributes privateKeyQuery()
{
    // Unlike privateKeyItem it carries no label, so a key item with this tag is found whatever its
    // label.
    return {.itemClass = SecretItemKind::key, .applicationTag = LocalSyncTLSIdentityStore::keyTag()};
}

} // namespace

LocalSyncTLSIdentityStore::LocalSyncTLSIdentityStore(SecretStore &store) : m_store(store) {}

const QByteArray &LocalSyncTLSIdentityStore::keyTag()
{
    static const QByteArray tag = (ApplicationIdentifier::prefix + QStringLiteral(".zedazur.local-sync.tls-key.v1")).toUtf8();
    return tag;
}

SecretItemAttributes LocalSyncTLSIdentityStore::privateKeyItem()
{
    return {.itemClass = SecretItemKind::key, .label = keyLabel, .applicationTag = keyTag()};
}

SecretItemAttributes LocalSyncTLSIdentityStore::certificateDataItem()
{
    return {.itemClass = SecretItemKind::genericPassword,
            .service = ApplicationIdentifier::mobileSyncService,
            .account = certificateAccount};
}

SecretItemAttributes LocalSyncTLSIdentityStore::certificateItem()
{
    return {.itemClass = SecretItemKind::certificate, .label = certificateLabel};
}

LocalSyncTLSIdentity LocalSyncTLSIdentityStore::loadOrCreate()
{
    Key key = loadPrivateKey();
    if (!key)
        key = createPrivateKey();
    // A certificate made for another key (the key item was lost and made
    // anew) can never form an identity, so it is replaced like an expired one.
    const std::optional<QByteArray> stored = loadStoredCertificate();
    // A certificate is reused only if its bytes parse, it is valid now, and it certifies the key
    // just loaded or created.
    if (stored && certificateIsCurrentlyValid(*stored) && certifiesKey(*stored, key.get()))
        return makeIdentity(*stored);
    const QByteArray certificate = issueCertificate(key.get());
    saveCertificate(certificate);
    return makeIdentity(certificate);
}

LocalSyncTLSIdentityStore::Key LocalSyncTLSIdentityStore::loadPrivateKey()
{
    const SecretStore::ReadResult read = m_store.copyMatching(privateKeyQuery());
    // Only a missing item leads to creating a key; any other failing status stops here.
    if (read.status == SecretStatus::itemNotFound)
        return nullptr;
    if (read.status != SecretStatus::success)
        throw LocalSyncTLSIdentityStoreError::keyGenerationFailed(keyringStatusMessage(read.status));
    // An item that holds no usable key is a success without a result.
    Key key = decodedPKCS8(read.value);
    // Throwing keeps loadOrCreate from generating a second key beside the unusable one.
    if (!key)
        throw LocalSyncTLSIdentityStoreError::keyGenerationFailed(keyringStatusMessage(SecretStatus::success));
    return key;
}

LocalSyncTLSIdentityStore::Key LocalSyncTLSIdentityStore::createPrivateKey()
{
    Key key;
    QByteArray der;
    {
        // If generation fails, key stays null and der stays empty, so the one isEmpty test catches
        // failures of both generation and encoding while OpenSSL's reason is still queued.
        const OpenSSLErrorScope errorScope;
        key = adoptKey(EVP_EC_gen("P-256"));
        if (key)
            der = encodedPKCS8(key.get());
        if (der.isEmpty())
            throw LocalSyncTLSIdentityStoreError::keyGenerationFailed(openSSLFailureMessage());
    }
    // The key is returned only after the store accepted it; a failed add throws and the generated
    // key is dropped.
    const std::int32_t status = m_store.add(privateKeyItem(), der);
    if (status != SecretStatus::success)
        throw LocalSyncTLSIdentityStoreError::keyGenerationFailed(keyringStatusMessage(status));
    return key;
}

std::optional<QByteArray> LocalSyncTLSIdentityStore::loadStoredCertificate()
{
    const SecretStore::ReadResult read = m_store.copyMatching(certificateDataItem());
    // A failing status, or bytes that do not parse as a certificate, count as no certificate,
    // which makes loadOrCreate issue a new one.
    if (read.status != SecretStatus::success || !X509Certificate::fromDER(read.value))
        return std::nullopt;
    return read.value;
}

LocalSyncTLSIdentity LocalSyncTLSIdentityStore::makeIdentity(const QByteArray &certificate)
{
    // Added before the key is read, with duplicateItem accepted, so this is harmless when
    // saveCertificate has just added the same item.
    addCertificateItem(certificate);
    // The identity is the stored private key that the certificate names.
    const SecretStore::ReadResult read = m_store.copyMatching(privateKeyQuery());
    if (read.status != SecretStatus::success)
        throw LocalSyncTLSIdentityStoreError::identityUnavailable(read.status);
    Key key = decodedPKCS8(read.value);
    // A key that cannot be decoded, or that the certificate does not certify, is reported with
    // status itemNotFound.
    if (!key || !certifiesKey(certificate, key.get()))
        throw LocalSyncTLSIdentityStoreError::identityUnavailable(SecretStatus::itemNotFound);
    return {std::move(key), certificate, LocalSyncSecurity::certificatePin(certificate)};
}

void LocalSyncTLSIdentityStore::saveCertificate(const QByteArray &certificate)
{
    std::int32_t status = m_store.update(certificateDataItem(), certificate);
    if (status == SecretStatus::itemNotFound)
        status = m_store.add(certificateDataItem(), certificate);
    if (status != SecretStatus::success)
        throw LocalSyncTLSIdentityStoreError::certificateStorageFailed(status);

    m_store.remove(certificateItem()); // nothing to remove is fine
    // Removing and then adding makes the certificate-class item hold the new bytes instead of the
    // old certificate.
    addCertificateItem(certificate);
}

void LocalSyncTLSIdentityStore::addCertificateItem(const QByteArray &certificate)
{
    // An equal item already stored is as good as a new one.
    const std::int32_t status = m_store.add(certificateItem(), certificate);
    if (status != SecretStatus::success && status != SecretStatus::duplicateItem)
        throw LocalSyncTLSIdentityStoreError::certificateStorageFailed(status);
}
