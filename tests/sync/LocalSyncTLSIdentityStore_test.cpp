/*
 * Tests how the TLS identity store creates, reuses and reissues this computer's key and
 * certificate, once for each secret store backend that can be reached. Each test builds a fresh
 * LocalSyncTLSIdentityStore over the fixture's store, or over a FaultySecretStore wrapping it,
 * which injects statuses and records changes. The helpers read items back from the store and check
 * them with OpenSSL: a PKCS#8 key is parsed, a certificate's public key is compared with a key,
 * and ASN.1 times are turned into Instants. The tests cover an empty store, a later run, unusable
 * stored certificates, store failures mapped to errors, and the fixed item names.
 */
#include "LocalSyncTLSIdentityStore.h"

#include "FaultySecretStore.h"
#include "LocalSyncSecurity.h"
#include "SecretStoreBackends.h"
#include "TestCertificates.h"
#include "X509Certificate.h"

#include <QDateTime>

#include <openssl/x509.h>

#include <cmath>
#include <ctime>
#include <functional>

using Kind = LocalSyncTLSIdentityStoreError::Kind;

namespace {

// Fails only the onCall-th call of the given operation on the given item class and lets every
// other call succeed. For example, onCall 2 lets the first key lookup through and fails the
// second.
FaultySecretStore::Fault failing(Operation operation, SecretItemKind kind, std::int32_t status, int onCall = 1)
{
    // The call count lives inside the lambda, so each copy of the fault counts its own calls.
    return [=, calls = 0](Operation attempted, const SecretItemAttributes &attributes) mutable {
        if (attempted != operation || attributes.itemClass != kind)
            return SecretStatus::success;
        return ++calls == onCall ? status : SecretStatus::success;
    };
}

QByteArray storedValue(SecretStore &store, const SecretItemAttributes &item)
{
    // A failed read is recorded as a test failure but still returns its value, so the caller's own
    // checks also run.
    const SecretStore::ReadResult read = store.copyMatching(item);
    EXPECT_EQ(read.status, SecretStatus::success);
    return read.value;
}

TestCertificates::Key storedKey(SecretStore &store)
{
    const QByteArray der = storedValue(store, LocalSyncTLSIdentityStore::privateKeyItem());
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    // d2i_PKCS8_PRIV_KEY_INFO advances the cursor and returns null for bytes that are no PKCS#8
    // structure. The key then stays empty, and the expectation below reports it.
    PKCS8_PRIV_KEY_INFO *info = d2i_PKCS8_PRIV_KEY_INFO(nullptr, &cursor, der.size());
    TestCertificates::Key key(info ? EVP_PKCS82PKEY(info) : nullptr);
    PKCS8_PRIV_KEY_INFO_free(info);
    EXPECT_TRUE(key) << "the key item holds no PKCS#8 private key";
    return key;
}

bool certifies(const QByteArray &certificate, EVP_PKEY *key)
{
    const X509Certificate::Pointer parsed = X509Certificate::fromDER(certificate);
    // True only if the bytes parse as DER, a key is given, and the certificate's public key equals
    // that key.
    return parsed && key && EVP_PKEY_eq(X509_get0_pubkey(parsed.get()), key) == 1;
}

Instant instantOf(const ASN1_TIME *time)
{
    // ASN1_TIME_to_tm fills a UTC broken-down time, and timegm reads it as UTC, so the Instant has
    // whole seconds.
    struct tm parts = {};
    EXPECT_EQ(ASN1_TIME_to_tm(time, &parts), 1);
    return InstantClock::fromUnixSeconds(static_cast<double>(timegm(&parts)));
}

} // namespace

class LocalSyncTLSIdentityStoreTest : public SecretBackendTest
{
protected:
    // A new store object on each call, so nothing is remembered between calls except what the
    // secret store holds.
    LocalSyncTLSIdentity loadOrCreate(SecretStore &store) { return LocalSyncTLSIdentityStore(store).loadOrCreate(); }
    LocalSyncTLSIdentity loadOrCreate() { return loadOrCreate(*m_store); }

    void clearStore()
    {
        // Removes every item of the three classes the identity uses, so the next load starts from
        // an empty store.
        for (const SecretItemKind kind : {SecretItemKind::genericPassword, SecretItemKind::key, SecretItemKind::certificate})
            m_store->remove({.itemClass = kind});
    }
};

TEST_P(LocalSyncTLSIdentityStoreTest, AnEmptyStoreGetsAKeyAndA20YearCertificateInBothForms)
{
    // Given an empty store, a key is created and a certificate valid from
    // yesterday for 20 years is issued, stored twice, and pinned.
    const Instant before = InstantClock::now();
    const LocalSyncTLSIdentity identity = loadOrCreate();
    const Instant after = InstantClock::now();

    EXPECT_EQ(identity.certificatePin, LocalSyncSecurity::certificatePin(identity.certificate));
    EXPECT_EQ(identity.certificatePin.size(), LocalSyncSecurity::certificatePinByteCount);
    EXPECT_EQ(LocalSyncSecurity::validatedLeafCertificatePin({identity.certificate}), identity.certificatePin);
    EXPECT_EQ(storedValue(*m_store, LocalSyncTLSIdentityStore::certificateDataItem()), identity.certificate);
    EXPECT_EQ(storedValue(*m_store, LocalSyncTLSIdentityStore::certificateItem()), identity.certificate);
    const TestCertificates::Key key = storedKey(*m_store);
    EXPECT_EQ(EVP_PKEY_eq(key.get(), identity.privateKey.get()), 1);
    EXPECT_TRUE(certifies(identity.certificate, key.get()));
    // The key must be an elliptic-curve key.
    EXPECT_STREQ(EVP_PKEY_get0_type_name(key.get()), "EC");

    const X509Certificate::Pointer certificate = X509Certificate::fromDER(identity.certificate);
    ASSERT_TRUE(certificate);
    const Instant notBefore = instantOf(X509_get0_notBefore(certificate.get()));
    const Instant notAfter = instantOf(X509_get0_notAfter(certificate.get()));
    // The certificate stores whole seconds, so the lower bounds are floored and loosened by 1.
    // With before = 1000.7, notBefore must be at least 1000 - 86400 - 1.
    EXPECT_GE(notBefore, std::floor(before) - 86400 - 1);
    EXPECT_LE(notBefore, after - 86400);
    // notAfter must lie between 20 calendar years after the start of the call and 20 years after
    // its end, again floored minus one second.
    EXPECT_GE(notAfter, std::floor(InstantClock::fromDateTime(InstantClock::toDateTime(before).addYears(20))) - 1);
    EXPECT_LE(notAfter, InstantClock::fromDateTime(InstantClock::toDateTime(after).addYears(20)));
}

TEST_P(LocalSyncTLSIdentityStoreTest, ALaterRunReusesKeyAndCertificateAndKeepsThePin)
{
    // Given a stored identity, a second store object returns the same pin,
    // certificate and key, and stores nothing new but the duplicate-tolerant certificate add.
    const LocalSyncTLSIdentity first = loadOrCreate();
    const QByteArray keyBytes = storedValue(*m_store, LocalSyncTLSIdentityStore::privateKeyItem());

    // A second backend object is opened on the same storage, and a fault that always succeeds
    // wraps it only to record the changes made.
    const std::unique_ptr<SecretStore> reopened = open();
    FaultySecretStore recording(*reopened, [](Operation, const SecretItemAttributes &) { return SecretStatus::success; });
    const LocalSyncTLSIdentity second = loadOrCreate(recording);

    EXPECT_EQ(second.certificatePin, first.certificatePin);
    EXPECT_EQ(second.certificate, first.certificate);
    EXPECT_EQ(EVP_PKEY_eq(second.privateKey.get(), first.privateKey.get()), 1);
    // The stored key bytes are unchanged, so no new key was written.
    EXPECT_EQ(storedValue(*m_store, LocalSyncTLSIdentityStore::privateKeyItem()), keyBytes);
    using Change = std::pair<Operation, SecretItemKind>;
    // The only change expected is the add of the certificate item.
    EXPECT_EQ(recording.changes(), (QList<Change>{{Operation::add, SecretItemKind::certificate}}));
}

TEST_P(LocalSyncTLSIdentityStoreTest, AStoredCertificateThatCannotServeIsReissuedForTheSameKey)
{
    // Given a stored key, each unusable stored certificate is replaced by a
    // new one for that key, written over the old bytes in both forms.
    const LocalSyncTLSIdentity original = loadOrCreate();
    const TestCertificates::Key otherKey = TestCertificates::generateECKey("P-256");
    const double day = 86400;
    const struct {
        const char *name;
        QByteArray stored;
    } rows[] = {
        {"expired yesterday", TestCertificates::certificateValidBetween(original.privateKey.get(), -730 * day, -day)},
        {"valid only from tomorrow", TestCertificates::certificateValidBetween(original.privateKey.get(), day, 365 * day)},
        {"not a certificate", QByteArray("corrupt certificate bytes")},
        {"a certificate with bytes after it", original.certificate + QByteArray(1, '\0')},
        {"empty", QByteArray()},
        {"made for another key", TestCertificates::currentCertificate(otherKey.get())},
    };
    // Rows run in order on the same store, so each row starts from the certificate the previous
    // row reissued. Only the generic-password copy is overwritten with the bad bytes.
    for (const auto &row : rows) {
        ASSERT_EQ(m_store->update(LocalSyncTLSIdentityStore::certificateDataItem(), row.stored), SecretStatus::success) << row.name;
        const LocalSyncTLSIdentity reissued = loadOrCreate();
        // Each row must end with both stored copies equal to a new certificate that the original
        // key signs and that the validated-pin check accepts.
        EXPECT_NE(reissued.certificate, row.stored) << row.name;
        EXPECT_EQ(LocalSyncSecurity::validatedLeafCertificatePin({reissued.certificate}), reissued.certificatePin) << row.name;
        EXPECT_TRUE(certifies(reissued.certificate, original.privateKey.get())) << row.name;
        EXPECT_EQ(EVP_PKEY_eq(reissued.privateKey.get(), original.privateKey.get()), 1) << row.name;
        EXPECT_EQ(storedValue(*m_store, LocalSyncTLSIdentityStore::certificateDataItem()), reissued.certificate) << row.name;
        EXPECT_EQ(storedValue(*m_store, LocalSyncTLSIdentityStore::certificateItem()), reissued.certificate) << row.name;
    }
}

TEST_P(LocalSyncTLSIdentityStoreTest, StoreFailuresBecomeTheirErrorsWithTheirTexts)
{
    // Given a store that fails one operation, loadOrCreate throws the matching
    // error with its exact text.
    const struct {
        const char *name;
        FaultySecretStore::Fault fault;
        Kind kind;
        std::int32_t status;
        QString description;
    } rows[] = {
        {"key lookup refused", failing(Operation::copyMatching, SecretItemKind::key, SecretStatus::locked),
         Kind::keyGenerationFailed, 0, QStringLiteral("이 컴퓨터의 TLS 키를 만들지 못했습니다: 키링 상태 13")},
        {"new key not stored", failing(Operation::add, SecretItemKind::key, SecretStatus::ioError), Kind::keyGenerationFailed, 0,
         QStringLiteral("이 컴퓨터의 TLS 키를 만들지 못했습니다: 키링 상태 5")},
        {"certificate bytes not updated", failing(Operation::update, SecretItemKind::genericPassword, SecretStatus::ioError),
         Kind::certificateStorageFailed, SecretStatus::ioError, QStringLiteral("이 컴퓨터의 TLS 인증서를 키링에 저장하지 못했습니다 (5).")},
        {"certificate bytes not added", failing(Operation::add, SecretItemKind::genericPassword, SecretStatus::notAvailable),
         Kind::certificateStorageFailed, SecretStatus::notAvailable, QStringLiteral("이 컴퓨터의 TLS 인증서를 키링에 저장하지 못했습니다 (107).")},
        {"certificate item not added", failing(Operation::add, SecretItemKind::certificate, SecretStatus::ioError),
         Kind::certificateStorageFailed, SecretStatus::ioError, QStringLiteral("이 컴퓨터의 TLS 인증서를 키링에 저장하지 못했습니다 (5).")},
        {"key unreadable when forming the identity",
         failing(Operation::copyMatching, SecretItemKind::key, SecretStatus::locked, 2), Kind::identityUnavailable,
         SecretStatus::locked, QStringLiteral("이 컴퓨터의 TLS identity를 불러오지 못했습니다 (13).")},
    };
    // The store is cleared for every row so that each load creates a key from scratch and meets
    // the injected failure.
    for (const auto &row : rows) {
        clearStore();
        FaultySecretStore faulty(*m_store, row.fault);
        try {
            loadOrCreate(faulty);
            // Reached only if loadOrCreate returned, which this row counts as a failure.
            ADD_FAILURE() << row.name << ": no error";
        } catch (const LocalSyncTLSIdentityStoreError &error) {
            EXPECT_EQ(error.kind(), row.kind) << row.name;
            // The keyGenerationFailed rows expect status 0, while the other kinds expect the
            // failing store status itself.
            EXPECT_EQ(error.status(), row.status) << row.name;
            EXPECT_EQ(error.localizedDescription(), row.description) << row.name;
        }
    }
}

TEST_P(LocalSyncTLSIdentityStoreTest, AKeyItemWithoutAKeyFailsAndIsNotReplaced)
{
    // Given a key item whose bytes are no private key, loading fails with
    // status 0 and the item stays as it was.
    ASSERT_EQ(m_store->add(LocalSyncTLSIdentityStore::privateKeyItem(), "not a key"), SecretStatus::success);
    try {
        loadOrCreate();
        ADD_FAILURE() << "no error";
    } catch (const LocalSyncTLSIdentityStoreError &error) {
        EXPECT_EQ(error.kind(), Kind::keyGenerationFailed);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("이 컴퓨터의 TLS 키를 만들지 못했습니다: 키링 상태 0"));
    }
    // The unreadable key item is left as it was; loading does not replace it with a new key.
    EXPECT_EQ(storedValue(*m_store, LocalSyncTLSIdentityStore::privateKeyItem()), "not a key");
}

TEST_P(LocalSyncTLSIdentityStoreTest, AKeyCreatedBeforeAFailureIsKeptAndUsedNextTime)
{
    // Given a first run whose certificate could not be stored, the next run
    // reuses the key it created rather than making another.
    FaultySecretStore faulty(*m_store, failing(Operation::update, SecretItemKind::genericPassword, SecretStatus::ioError));
    EXPECT_THROW(loadOrCreate(faulty), LocalSyncTLSIdentityStoreError);
    const TestCertificates::Key keptKey = storedKey(*m_store);
    // The second run goes to the unwrapped store and must reuse the key that the failed run left
    // behind.
    const LocalSyncTLSIdentity identity = loadOrCreate();
    EXPECT_EQ(EVP_PKEY_eq(identity.privateKey.get(), keptKey.get()), 1);
}

// Runs once, not for each backend, and only checks the attributes the store builds for its three
// items.
TEST(LocalSyncTLSIdentityStoreItemsTest, ItemsCarryTheirFixedNames)
{
    // The three items are found again by these names after any upgrade, so they never change.
    EXPECT_EQ(LocalSyncTLSIdentityStore::keyTag(), "app.zedazur.zedazur.local-sync.tls-key.v1");
    const SecretItemAttributes key = LocalSyncTLSIdentityStore::privateKeyItem();
    EXPECT_EQ(key.itemClass, SecretItemKind::key);
    EXPECT_EQ(key.label, QStringLiteral("Zezazod Local Sync TLS Key"));
    const SecretItemAttributes data = LocalSyncTLSIdentityStore::certificateDataItem();
    EXPECT_EQ(data.itemClass, SecretItemKind::genericPassword);
    EXPECT_EQ(data.service, QStringLiteral("app.zedazur.zedazur.mobile-sync"));
    EXPECT_EQ(data.account, QStringLiteral("mac-tls-certificate-v1"));
    const SecretItemAttributes certificate = LocalSyncTLSIdentityStore::certificateItem();
    EXPECT_EQ(certificate.itemClass, SecretItemKind::certificate);
    EXPECT_EQ(certificate.label, QStringLiteral("Zezazod Local Sync TLS Certificate"));
}

// One instance of every parameterized test for each reachable backend, named by
// SecretStoreBackends::name.
INSTANTIATE_TEST_SUITE_P(Backends, LocalSyncTLSIdentityStoreTest, testing::ValuesIn(SecretStoreBackends::reachable()),
                         SecretStoreBackends::name);
