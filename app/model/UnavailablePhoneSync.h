#pragma once

#include "model/PhoneSync.h"

#include <QPointer>

#include <vector>

// Phone sync when the phone-sync module cannot be loaded: always off, with
// a security error saying so (and why), which the settings' phone block
// shows. Switching on is refused and the switch flips back.
class UnavailablePhoneSync final : public PhoneSync
{
public:
    // `reason`: the loader's own words, appended to the Korean text.
    explicit UnavailablePhoneSync(const QString &reason);

    bool isEnabled() const override { return false; }
    void setEnabled(bool isEnabled) override;
    std::optional<MobileSyncPairingCode> pairingCode() const override { return std::nullopt; }
    std::optional<QString> lastPairedDeviceName() const override { return std::nullopt; }
    std::optional<Instant> lastPairedAt() const override { return std::nullopt; }
    std::optional<QString> securityError() const override { return m_error; }
    bool isListening() const override { return false; }
    std::optional<QString> pairingQrText() const override { return std::nullopt; }
    void beginPairing() override {}
    void cancelPairing() override {}
    void disconnectAllDevices() override {}
    void deleteAllLocalData() override {}
    void observeChanges(QObject *context, std::function<void()> onChange, Qt::ConnectionType type) override;
    // Never called: no code is ever offered.
    QrCode qrCode(const QByteArray &text) const override;

private:
    // Tells the observers the (unchanged) values again, so a switch the
    // user flipped goes back to off.
    void notify();

    struct Observer {
        QPointer<QObject> context;
        std::function<void()> onChange;
        Qt::ConnectionType type;
    };
    QString m_error;
    std::vector<Observer> m_observers;
};
