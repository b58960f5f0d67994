#pragma once

#include "LocalSyncTLSIdentity.h"
#include "LocalSyncTLSIdentityStoreError.h"
#include "SecretItemAttributes.h"

#include <QByteArray>

#include <memory>
#include <optional>

class SecretStore;

// Loads the sync server's TLS identity from the secret store, or creates and
// stores it. Three items hold it:
// - the private key (class key, application tag keyTag(), label "Zezazod
//   Local Sync TLS Key"): an ECDSA P-256 key as PKCS#8 DER, created once;
// - the certificate bytes (generic password, service
//   ApplicationIdentifier::mobileSyncService, account "mac-tls-certificate-v1");
// - the certificate once more (class certificate, label "Zezazod Local Sync
//   TLS Certificate"), the form identity stores look identities up by; nothing
//   here reads it back.
// The certificate is reissued (new serial, same key, valid from a day ago for
// 20 years) only when the stored one is missing, unreadable, no longer valid
// now, or not made for the stored key; otherwise the pin stays the same.
//
// Blocking; call from one thread at a time (the sync manager's setup).
class LocalSyncTLSIdentityStore
{
public:
    // The store must outlive this object.
    explicit LocalSyncTLSIdentityStore(SecretStore &store);

    // Throws LocalSyncTLSIdentityStoreError, or LocalSyncSecurityError when
    // random serial bytes or the certificate cannot be made. Nothing is rolled
    // back: a key created before a failure stays stored and is used next time.
    LocalSyncTLSIdentity loadOrCreate();

    // "app.zedazur.zedazur.local-sync.tls-key.v1" as UTF-8.
    static const QByteArray &keyTag();
    static SecretItemAttributes privateKeyItem();
    static SecretItemAttributes certificateDataItem();
    static SecretItemAttributes certificateItem();

private:
    using Key = std::shared_ptr<EVP_PKEY>;

    Key loadPrivateKey();
    Key createPrivateKey();
    std::optional<QByteArray> loadStoredCertificate();
    LocalSyncTLSIdentity makeIdentity(const QByteArray &certificate);
    void saveCertificate(const QByteArray &certificate);
    void addCertificateItem(const QByteArray &certificate);

    SecretStore &m_store;
};
