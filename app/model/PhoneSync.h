#pragma once

#include "Instant.h"
#include "MobileSyncPairingCode.h"
#include "QrCode.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Phone sync as the desktop program sees it: the switch, the offered
// pairing code, the last paired phone and a security error, with the
// actions of the settings' phone block. The sync libraries (TLS server,
// Avahi, the secret store, QR encoding) are loaded only with an
// implementation (PhoneSyncModule), after the first frame, so the program's
// start does not pay for them; the program itself sees only this.
//
// Deliberately no QObject: the module's implementation must not need the
// program's own symbols. Main thread only.
class PhoneSync
{
public:
    virtual ~PhoneSync() = default;

    virtual bool isEnabled() const = 0;
    // Switching on without what sync needs publishes a security error and
    // flips back to off.
    virtual void setEnabled(bool isEnabled) = 0;
    virtual std::optional<MobileSyncPairingCode> pairingCode() const = 0;
    virtual std::optional<QString> lastPairedDeviceName() const = 0;
    virtual std::optional<Instant> lastPairedAt() const = 0;
    // Korean text: why sync cannot run.
    virtual std::optional<QString> securityError() const = 0;
    // Whether the server accepts connections now.
    virtual bool isListening() const = 0;
    // What the QR code carries (the pairing URI's text) while a code is
    // offered and the server listens.
    virtual std::optional<QString> pairingQrText() const = 0;

    // Opens a pairing window and publishes its code.
    virtual void beginPairing() = 0;
    // Closes the pairing window and withdraws the offered code.
    virtual void cancelPairing() = 0;
    virtual void disconnectAllDevices() = 0;
    // Switches sync off and forgets the paired phone and the token.
    virtual void deleteAllLocalData() = 0;

    // Calls `onChange` (in `context`'s thread, until `context` is gone) after
    // any published value changed.
    virtual void observeChanges(QObject *context, std::function<void()> onChange,
                                Qt::ConnectionType type = Qt::AutoConnection) = 0;

    // The QR code for `text`; throws std::runtime_error when it cannot hold it.
    virtual QrCode qrCode(const QByteArray &text) const = 0;
};
