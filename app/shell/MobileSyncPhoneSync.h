#pragma once

#include "model/PhoneSync.h"

#include <memory>

class MobileSyncManager;

// Phone sync through the sync manager: what the phone-sync module makes
// (owning its manager), and what tests wrap around a manager of their own.
class MobileSyncPhoneSync final : public PhoneSync
{
public:
    explicit MobileSyncPhoneSync(std::unique_ptr<MobileSyncManager> manager);
    // `manager` must outlive this object.
    explicit MobileSyncPhoneSync(MobileSyncManager &manager);
    ~MobileSyncPhoneSync() override;

    MobileSyncManager &manager() const { return m_manager; }

    bool isEnabled() const override;
    void setEnabled(bool isEnabled) override;
    std::optional<MobileSyncPairingCode> pairingCode() const override;
    std::optional<QString> lastPairedDeviceName() const override;
    std::optional<Instant> lastPairedAt() const override;
    std::optional<QString> securityError() const override;
    bool isListening() const override;
    std::optional<QString> pairingQrText() const override;
    void beginPairing() override;
    void cancelPairing() override;
    void disconnectAllDevices() override;
    void deleteAllLocalData() override;
    void observeChanges(QObject *context, std::function<void()> onChange, Qt::ConnectionType type) override;
    QrCode qrCode(const QByteArray &text) const override;

private:
    const std::unique_ptr<MobileSyncManager> m_owned;
    MobileSyncManager &m_manager;
};
