#pragma once

#include "SecretStore.h"

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>

typedef struct _SecretService SecretService;

// The secret store on the desktop's Secret Service (GNOME Keyring, KWallet,
// KeePassXC …) through libsecret. Items live in the default collection under
// the schema "app.zedazur.Secret", whose string attributes are those of
// SecretItemAttributes::storedText(); values are stored as raw bytes
// ("application/octet-stream"). Reading or changing a locked item asks the
// service to unlock it, which may show the desktop's prompt and blocks until
// it is answered.
//
// Failures: a locked item that stays locked answers interactionNotAllowed;
// any other Secret Service or bus failure answers notAvailable.
class LibsecretSecretStore final : public SecretStore
{
public:
    // Connects to the session's Secret Service, returning within `timeout`:
    // null, with the reason in `whyNot`, when there is no session bus, the bus
    // or the service does not answer in time, or the service has no default
    // collection. An attempt that overran goes on, harmlessly, on a thread of
    // its own until GDBus gives up on it.
    static std::unique_ptr<LibsecretSecretStore> connect(std::chrono::milliseconds timeout, QString *whyNot = nullptr);
    ~LibsecretSecretStore() override;

    std::int32_t add(const SecretItemAttributes &item, const QByteArray &value) override;
    std::int32_t update(const SecretItemAttributes &query, const QByteArray &value) override;
    ReadResult copyMatching(const SecretItemAttributes &query) override;
    std::int32_t remove(const SecretItemAttributes &query) override;

private:
    explicit LibsecretSecretStore(SecretService *service);

    SecretService *const m_service; // owned reference
    std::mutex m_mutex;
};
