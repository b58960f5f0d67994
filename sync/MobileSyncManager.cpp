/*
 * Owns the phone-sync switch and its lasting state: credentials and TLS identity prepared at
 * construction, a lazily created LocalSyncServer, and the pairing code, last paired device and
 * security error that observers watch. setEnabled and applySwitch persist the switch, start or
 * stop the server, and refuse to turn on without a token. Token rotation is guarded by a settings
 * flag, set before a new token is made and cleared only after it was saved. Observable fields
 * change through assign, which emits aboutToChange before the write and a change signal after.
 */
#include "MobileSyncManager.h"

#include "LocalNetworkAddresses.h"
#include "LocalSyncSecurity.h"
#include "LocalSyncTLSIdentityStore.h"
#include "MobileSyncCredentials.h"
#include "MobileSyncKeyring.h"
#include "SecretStoreFactory.h"

#include <QDateTime>
#include <QMetaObject>
#include <QTimer>

#include <exception>

namespace {

const QString missingCredentialsText =
    QStringLiteral("이 컴퓨터의 안전한 연결 자격증명을 준비하지 못해 iPhone 연동을 시작할 수 없습니다.");
const QString missingIdentityText = QStringLiteral("TLS identity를 준비하지 못해 iPhone 연동을 시작할 수 없습니다.");
const QString noPairingCodeText = QStringLiteral("안전한 연결 코드를 만들지 못했습니다.");

constexpr int tokenByteCount = 32;

// Settings of the wrong type read as absent rather than converted.
std::optional<QString> storedString(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
}

std::optional<Instant> storedInstant(const QVariant &value)
{
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return InstantClock::fromDateTime(value.toDateTime());
}

} // namespace

// options and diagnostics are read for m_secretStore before being moved into their members, which
// holds only while m_secretStore is initialized before m_options and m_diagnostics; without
// defaults a native user-scope QSettings is made.
MobileSyncManager::MobileSyncManager(QString filePath, std::unique_ptr<QSettings> defaults,
                                     TodosWrittenHandler onTodosWritten, MobileSyncManagerOptions options,
                                     Clock clock, DiagnosticSink diagnostics, QObject *parent)
    : QObject(parent),
      m_filePath(std::move(filePath)),
      m_defaults(defaults ? std::move(defaults)
                          : std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                        QStringLiteral("Razozori"), QStringLiteral("Razozori"))),
      m_onTodosWritten(std::move(onTodosWritten)),
      m_secretStore(options.secretStore ? *options.secretStore : SecretStoreFactory::processStore(diagnostics)),
      m_options(std::move(options)),
      m_clock(std::move(clock)),
      m_diagnostics(std::move(diagnostics))
{
    // Credentials come first: the remembered switch counts only when they exist and
    // remembersSwitch allows it.
    prepareCredentials();
    m_isEnabled = m_credentials && m_options.remembersSwitch && m_defaults->value(enabledKey).toBool();
    m_lastPairedDeviceName = storedString(m_defaults->value(lastPairedDeviceNameKey));
    m_lastPairedAt = storedInstant(m_defaults->value(lastPairedAtKey));
    if (m_isEnabled) {
        if (LocalSyncServer *created = server())
            created->start();
    }
}

MobileSyncManager::~MobileSyncManager() = default;

void MobileSyncManager::prepareCredentials()
{
    try {
        LocalSyncTLSIdentity identity = LocalSyncTLSIdentityStore(m_secretStore).loadOrCreate();
        QString token;
        // A pending rotation wins over a stored token; the flag is removed only after
        // makeAndSaveToken returned, since a throw skips the removal.
        if (m_defaults->value(tokenRotationRequiredKey).toBool()) {
            token = makeAndSaveToken();
            m_defaults->remove(tokenRotationRequiredKey);
        } else if (std::optional<QString> stored = MobileSyncKeyring::loadToken(m_secretStore)) {
            token = *stored;
        } else {
            token = makeAndSaveToken();
        }
        // Identity and credentials are set together, so either both exist or, after any exception,
        // both are reset.
        m_credentials = std::make_shared<MobileSyncCredentials>(token, identity.certificatePin, m_clock);
        m_tlsIdentity = std::move(identity);
        m_securityError.reset();
    } catch (const std::exception &error) {
        m_tlsIdentity.reset();
        m_credentials.reset();
        m_securityError = QString::fromUtf8(error.what());
    }
}

QString MobileSyncManager::makeAndSaveToken()
{
    // 32 random bytes encode to a 44-character Base64 string, far under the keyring's byte limit.
    const QString token = QString::fromLatin1(LocalSyncSecurity::randomBytes(tokenByteCount).toBase64());
    MobileSyncKeyring::saveToken(m_secretStore, token);
    return token;
}

template <typename Action>
bool MobileSyncManager::publishingFailure(Action &&action)
{
    try {
        action();
        return true;
    } catch (const std::exception &error) {
        setSecurityError(QString::fromUtf8(error.what()));
        return false;
    }
}

LocalSyncServer *MobileSyncManager::server()
{
    // Creation is tried once: if credentials or identity were missing then, this stays null for
    // the manager's life.
    if (m_serverCreated)
        return m_server.get();
    m_serverCreated = true;
    if (!m_credentials || !m_tlsIdentity)
        return nullptr;
    // The server's threads call back while the server exists, and the
    // manager outlives it (destroying the server joins them). A pairing is
    // moved to this thread through the event loop, which drops it when the
    // manager is gone by then.
    m_server = std::make_unique<LocalSyncServer>(
        m_filePath, m_credentials, *m_tlsIdentity,
        [this](const QList<TodoItem> &items) {
            // The handler is read at call time, so setTodosWrittenHandler also reaches a server
            // that already exists.
            if (m_onTodosWritten)
                m_onTodosWritten(items);
        },
        [this](const QString &deviceName) {
            QMetaObject::invokeMethod(this, [this, deviceName] { recordPairedDevice(deviceName); },
                                      Qt::QueuedConnection);
        },
        m_options.server, m_clock, m_diagnostics);
    return m_server.get();
}

void MobileSyncManager::setTodosWrittenHandler(TodosWrittenHandler handler)
{
    m_onTodosWritten = std::move(handler);
}

void MobileSyncManager::setEnabled(bool isEnabled)
{
    // An unchanged value returns early, so applySwitch runs only on a real change.
    if (isEnabled == m_isEnabled)
        return;
    setIsEnabledValue(isEnabled);
    applySwitch();
}

void MobileSyncManager::rememberSwitch(bool isEnabled)
{
    if (m_options.remembersSwitch)
        m_defaults->setValue(enabledKey, isEnabled);
}

void MobileSyncManager::applySwitch()
{
    rememberSwitch(m_isEnabled);
    if (!m_isEnabled) {
        // Turning off also ends any pairing window and clears the shown code.
        if (m_server)
            m_server->stop();
        if (m_credentials)
            m_credentials->cancelPairing();
        setPairingCode(std::nullopt);
        return;
    }
    LocalSyncServer *running = server();
    // A server whose credentials hold no token is not started; the switch is refused instead.
    if (running && m_credentials && m_credentials->token())
        running->start();
    else
        refuseSwitchingOn();
}

void MobileSyncManager::refuseSwitchingOn()
{
    // A more specific error already shown is kept.
    if (!m_securityError)
        setSecurityError(missingCredentialsText);
    rememberSwitch(false);
    // The switch shows "on" for one turn of the event loop, then flips back.
    QTimer::singleShot(0, this, [this] { setEnabled(false); });
}

void MobileSyncManager::recordPairedDevice(const QString &deviceName)
{
    // A completed pairing ends the shown code; the name and the time in UTC are saved for the next
    // start.
    setPairingCode(std::nullopt);
    const Instant now = m_clock();
    setLastPairedDevice(deviceName, now);
    m_defaults->setValue(lastPairedDeviceNameKey, deviceName);
    m_defaults->setValue(lastPairedAtKey, InstantClock::toDateTime(now).toUTC());
}

void MobileSyncManager::beginPairing()
{
    // server() is called here too, so pairing can create the server even while the switch is off.
    if (!m_credentials || !server()) {
        if (!m_securityError)
            setSecurityError(missingIdentityText);
        setEnabled(false);
        return;
    }
    // After forgetPairedDevices the credentials hold no token; a new one is made and saved before
    // pairing can begin.
    if (!m_credentials->token()) {
        QString token;
        if (!publishingFailure([&] { token = makeAndSaveToken(); })) {
            setEnabled(false);
            return;
        }
        m_defaults->remove(tokenRotationRequiredKey);
        m_credentials->replaceToken(token);
    }
    // When the switch was off, this starts the server now that the credentials hold a token.
    setEnabled(true);
    std::optional<MobileSyncPairingCode> code = m_credentials->beginPairing();
    // A code clears any earlier error; no code shows noPairingCodeText.
    setSecurityError(code ? std::nullopt : std::optional(noPairingCodeText));
    setPairingCode(std::move(code));
}

void MobileSyncManager::disconnectAllDevices()
{
    // Set before anything else, so a failure at any later step leaves a fresh token to be made
    // when a manager is next built.
    m_defaults->setValue(tokenRotationRequiredKey, true);
    forgetPairedDevices();

    QString token;
    try {
        token = makeAndSaveToken();
    } catch (const std::exception &error) {
        // The flag stays set, so the next manager makes a fresh token.
        setEnabled(false);
        setSecurityError(QString::fromUtf8(error.what()));
        return;
    }
    if (m_credentials)
        m_credentials->replaceToken(token);
    // Cleared only after the new token was saved and handed to the credentials.
    m_defaults->remove(tokenRotationRequiredKey);
    setSecurityError(std::nullopt);
}

void MobileSyncManager::forgetPairedDevices()
{
    // Token and pairing window go in one critical section of the credentials.
    if (m_credentials)
        m_credentials->replaceToken(std::nullopt);
    setPairingCode(std::nullopt);
    setLastPairedDevice(std::nullopt, std::nullopt);
    m_defaults->remove(lastPairedDeviceNameKey);
    m_defaults->remove(lastPairedAtKey);
}

void MobileSyncManager::deleteAllLocalData()
{
    setEnabled(false);
    forgetPairedDevices();
    m_defaults->remove(enabledKey);
    // Same guard as in disconnectAllDevices: if deleting the stored token fails, the next start
    // makes a new one.
    m_defaults->setValue(tokenRotationRequiredKey, true);
    if (!publishingFailure([&] { MobileSyncKeyring::deleteToken(m_secretStore); }))
        return;
    // On success the flag is dropped; with no stored token the next start makes one anyway.
    m_defaults->remove(tokenRotationRequiredKey);
    setSecurityError(std::nullopt);
}

bool MobileSyncManager::isListening() const
{
    return m_server && m_server->isListening();
}

quint16 MobileSyncManager::listeningPort() const
{
    return m_server ? m_server->listeningPort() : 0;
}

std::optional<LocalSyncPairingURI> MobileSyncManager::pairingURI() const
{
    // A URI exists only with a code, an identity and a listening server; its hosts are cut to
    // maximumHostCount.
    if (!m_pairingCode || !m_tlsIdentity || !isListening())
        return std::nullopt;
    return LocalSyncPairingURI{
        .hosts = LocalNetworkAddresses::reachableAt(m_options.server.bindAddress)
                     .mid(0, LocalSyncPairingURI::maximumHostCount),
        .port = listeningPort(),
        .certificatePin = m_tlsIdentity->certificatePin,
        .code = m_pairingCode->value,
    };
}

template <typename T, typename Signal>
void MobileSyncManager::assign(T &field, T value, Signal changed)
{
    // An equal value emits no signal at all; otherwise aboutToChange fires before the write and
    // the field's own signal after.
    if (field == value)
        return;
    Q_EMIT aboutToChange();
    field = std::move(value);
    changed();
}

void MobileSyncManager::setIsEnabledValue(bool isEnabled)
{
    assign(m_isEnabled, isEnabled, [this] { Q_EMIT isEnabledChanged(m_isEnabled); });
}

void MobileSyncManager::setPairingCode(std::optional<MobileSyncPairingCode> code)
{
    assign(m_pairingCode, std::move(code), [this] { Q_EMIT pairingCodeChanged(); });
}

void MobileSyncManager::setSecurityError(std::optional<QString> text)
{
    assign(m_securityError, std::move(text), [this] { Q_EMIT securityErrorChanged(); });
}

void MobileSyncManager::setLastPairedDevice(std::optional<QString> name, std::optional<Instant> at)
{
    // Name and time change under one pair of signals, so observers never see one updated without
    // the other.
    if (m_lastPairedDeviceName == name && m_lastPairedAt == at)
        return;
    Q_EMIT aboutToChange();
    m_lastPairedDeviceName = std::move(name);
    m_lastPairedAt = at;
    Q_EMIT lastPairedDeviceChanged();
}
