#include "shell/MobileSyncPhoneSync.h"

#include "MobileSyncCredentials.h"
#include "MobileSyncManager.h"

MobileSyncPhoneSync::MobileSyncPhoneSync(std::unique_ptr<MobileSyncManager> manager)
    : m_owned(std::move(manager)), m_manager(*m_owned)
{
}

MobileSyncPhoneSync::MobileSyncPhoneSync(MobileSyncManager &manager) : m_manager(manager) {}

MobileSyncPhoneSync::~MobileSyncPhoneSync() = default;

bool MobileSyncPhoneSync::isEnabled() const
{
    return m_manager.isEnabled();
}

void MobileSyncPhoneSync::setEnabled(bool isEnabled)
{
    m_manager.setEnabled(isEnabled);
}

std::optional<MobileSyncPairingCode> MobileSyncPhoneSync::pairingCode() const
{
    return m_manager.pairingCode();
}

std::optional<QString> MobileSyncPhoneSync::lastPairedDeviceName() const
{
    return m_manager.lastPairedDeviceName();
}

std::optional<Instant> MobileSyncPhoneSync::lastPairedAt() const
{
    return m_manager.lastPairedAt();
}

std::optional<QString> MobileSyncPhoneSync::securityError() const
{
    return m_manager.securityError();
}

bool MobileSyncPhoneSync::isListening() const
{
    return m_manager.isListening();
}

std::optional<QString> MobileSyncPhoneSync::pairingQrText() const
{
    const std::optional<LocalSyncPairingURI> uri = m_manager.pairingURI();
    return uri ? std::optional(uri->text()) : std::nullopt;
}

void MobileSyncPhoneSync::beginPairing()
{
    m_manager.beginPairing();
}

void MobileSyncPhoneSync::cancelPairing()
{
    if (const std::shared_ptr<MobileSyncCredentials> &credentials = m_manager.credentials())
        credentials->cancelPairing();
    m_manager.setPairingCode(std::nullopt);
}

void MobileSyncPhoneSync::disconnectAllDevices()
{
    m_manager.disconnectAllDevices();
}

void MobileSyncPhoneSync::deleteAllLocalData()
{
    m_manager.deleteAllLocalData();
}

void MobileSyncPhoneSync::observeChanges(QObject *context, std::function<void()> onChange, Qt::ConnectionType type)
{
    for (auto signal : {&MobileSyncManager::pairingCodeChanged, &MobileSyncManager::lastPairedDeviceChanged,
                        &MobileSyncManager::securityErrorChanged})
        QObject::connect(&m_manager, signal, context, onChange, type);
    QObject::connect(&m_manager, &MobileSyncManager::isEnabledChanged, context, onChange, type);
}

QrCode MobileSyncPhoneSync::qrCode(const QByteArray &text) const
{
    return QrCode::encode(text);
}
