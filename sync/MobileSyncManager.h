#pragma once

#include "Clock.h"
#include "DiagnosticSink.h"
#include "LocalSyncPairingURI.h"
#include "LocalSyncServer.h"
#include "LocalSyncTLSIdentity.h"
#include "MobileSyncPairingCode.h"
#include "TodoItem.h"

#include <QList>
#include <QObject>
#include <QSettings>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class MobileSyncCredentials;
class SecretStore;

// What the tests replace; the program uses the defaults.
struct MobileSyncManagerOptions {
    // Where the token and the TLS identity live; null means
    // SecretStoreFactory::processStore(). Must outlive the manager.
    SecretStore *secretStore = nullptr;
    // Bind address and port of the server (default: every interface, 4567).
    LocalSyncServerOptions server;
    // Whether the switch is the desktop program's setting: read from
    // "mobileSync.enabled" at construction and written there on every
    // change. Off for a server that runs only for its own process's
    // lifetime (`zedazur serve`), which must not switch the desktop's sync on.
    bool remembersSwitch = true;
};

// The owner of phone sync: the server's TLS identity and the connection
// token (both in the secret store), the shared MobileSyncCredentials, the
// LocalSyncServer (created on first use, started while sync is on), pairing
// windows and the last paired phone. The settings screen reads and drives it.
//
// Settings (user defaults, QSettings): "mobileSync.enabled" (bool),
// "mobileSync.lastPairedDeviceName" (string), "mobileSync.lastPairedAt"
// (date and time) and "mobileSync.tokenRotationRequired" (bool, set while a
// discarded token still waits for its replacement to be stored; the next
// manager then makes a fresh token).
//
// Preparation happens once, in the constructor: when the identity or the
// token cannot be had, credentials() stays null for the life of the object,
// securityError() says why, and sync can never be switched on.
//
// Observing: `aboutToChange()` is emitted right before a published value
// (isEnabled, pairingCode, lastPairedDeviceName, lastPairedAt,
// securityError) takes a new value, and that value's signal right after.
// Assignments that leave a value equal emit nothing.
//
// Failures are never thrown out of the manager: they are published as
// securityError() (Korean text) and leave sync off where that is needed.
//
// Main thread only (the thread of the Qt event loop the object lives in).
// The server calls back on that thread after a phone's push was written
// (forwarded to the todos-written handler) and on a worker thread after a
// pairing (moved to this thread; dropped if the manager is gone by then).
class MobileSyncManager : public QObject
{
    Q_OBJECT

public:
    // Called on the main thread with the list the server has just written to
    // the todo file, before the phone gets its answer.
    using TodosWrittenHandler = std::function<void(const QList<TodoItem> &items)>;

    // Prepares the identity and the token, reads the settings and starts the
    // server when "mobileSync.enabled" is on. `defaults` null: the program's
    // settings (organisation and application "Razozori"). The clock times
    // the pairing window, "mobileSync.lastPairedAt" and the server's
    // stamps; the server's and the secret store's lines go to `diagnostics`.
    explicit MobileSyncManager(QString filePath, std::unique_ptr<QSettings> defaults = {},
                               TodosWrittenHandler onTodosWritten = {}, MobileSyncManagerOptions options = {},
                               Clock clock = InstantClock::now, DiagnosticSink diagnostics = writeStandardErrorLine,
                               QObject *parent = nullptr);
    MobileSyncManager(const MobileSyncManager &) = delete;
    MobileSyncManager &operator=(const MobileSyncManager &) = delete;
    ~MobileSyncManager() override;

    // Replaces the handler given at construction; an empty one ignores writes.
    void setTodosWrittenHandler(TodosWrittenHandler handler);

    bool isEnabled() const { return m_isEnabled; }
    // Switching on starts the server; without credentials, server or token
    // it publishes an error, writes false and flips back to off on the next
    // turn of the event loop. Switching off stops the server and cancels any
    // pairing window. The value is written to "mobileSync.enabled" either way.
    void setEnabled(bool isEnabled);

    // The code offered to the user, if any. It stays published after its
    // expiry until a pairing, switching off, disconnect, delete-all or
    // setPairingCode(nullopt) withdraws it.
    const std::optional<MobileSyncPairingCode> &pairingCode() const { return m_pairingCode; }
    // The settings screen withdraws an offered code by calling
    // credentials()->cancelPairing() and then this with nothing.
    void setPairingCode(std::optional<MobileSyncPairingCode> code);
    const std::optional<QString> &lastPairedDeviceName() const { return m_lastPairedDeviceName; }
    const std::optional<Instant> &lastPairedAt() const { return m_lastPairedAt; }
    const std::optional<QString> &securityError() const { return m_securityError; }

    // Opens a pairing window (making a token first if there is none and
    // switching sync on) and publishes its code, replacing any earlier one.
    void beginPairing();
    // Invalidates every paired phone by replacing the token. If the new token
    // cannot be stored, sync turns off and the next manager makes one.
    void disconnectAllDevices();
    // Switches sync off, forgets the paired phone, removes the token and the
    // settings. The todo file is the todo store's to delete.
    void deleteAllLocalData();

    // Null when preparation failed.
    const std::shared_ptr<MobileSyncCredentials> &credentials() const { return m_credentials; }
    const std::optional<LocalSyncTLSIdentity> &tlsIdentity() const { return m_tlsIdentity; }
    const QString &filePath() const { return m_filePath; }
    QSettings &defaults() { return *m_defaults; }

    // Whether the server accepts connections now, and on which port.
    bool isListening() const;
    quint16 listeningPort() const;
    // What the pairing QR code carries while a code is offered and the
    // server listens: the addresses a phone can reach (the bound one, or
    // those of the network interfaces), the port, the certificate pin and
    // the code.
    std::optional<LocalSyncPairingURI> pairingURI() const;

    // The settings keys.
    static inline const QString enabledKey = QStringLiteral("mobileSync.enabled");
    static inline const QString lastPairedDeviceNameKey = QStringLiteral("mobileSync.lastPairedDeviceName");
    static inline const QString lastPairedAtKey = QStringLiteral("mobileSync.lastPairedAt");
    static inline const QString tokenRotationRequiredKey = QStringLiteral("mobileSync.tokenRotationRequired");

Q_SIGNALS:
    void aboutToChange();
    void isEnabledChanged(bool isEnabled);
    void pairingCodeChanged();
    void lastPairedDeviceChanged();
    void securityErrorChanged();

private:
    void prepareCredentials();
    // The server, created on first call when credentials and identity exist;
    // null (for good) otherwise.
    LocalSyncServer *server();
    void applySwitch();
    // Writes "mobileSync.enabled" unless the switch is not the desktop's.
    void rememberSwitch(bool isEnabled);
    void refuseSwitchingOn();
    void recordPairedDevice(const QString &deviceName);
    // No token (so every paired phone is refused), no pairing window, no
    // remembered phone.
    void forgetPairedDevices();
    // A fresh token from 32 secure random bytes, saved in the secret store.
    // Throws what making or saving it throws.
    QString makeAndSaveToken();
    // Runs `action`, publishing what it throws as securityError; false then.
    template <typename Action>
    bool publishingFailure(Action &&action);

    template <typename T, typename Signal>
    void assign(T &field, T value, Signal changed);
    void setIsEnabledValue(bool isEnabled);
    void setSecurityError(std::optional<QString> text);
    void setLastPairedDevice(std::optional<QString> name, std::optional<Instant> at);

    const QString m_filePath;
    std::unique_ptr<QSettings> m_defaults;
    TodosWrittenHandler m_onTodosWritten;
    SecretStore &m_secretStore;
    const MobileSyncManagerOptions m_options;
    const Clock m_clock;
    const DiagnosticSink m_diagnostics;

    bool m_isEnabled = false;
    std::optional<MobileSyncPairingCode> m_pairingCode;
    std::optional<QString> m_lastPairedDeviceName;
    std::optional<Instant> m_lastPairedAt;
    std::optional<QString> m_securityError;

    std::shared_ptr<MobileSyncCredentials> m_credentials;
    std::optional<LocalSyncTLSIdentity> m_tlsIdentity;
    bool m_serverCreated = false;
    // Declared last: destroyed first, so no server callback outlives the rest.
    std::unique_ptr<LocalSyncServer> m_server;
};
