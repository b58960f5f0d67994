#include "PhoneSyncBlockState.h"

#include "DateText.h"
#include "MobileSyncManager.h"

PhoneSyncBlockState::Values PhoneSyncBlockState::Values::of(const MobileSyncManager &manager)
{
    return Values{
        .isEnabled = manager.isEnabled(),
        .pairingCode = manager.pairingCode(),
        .securityError = manager.securityError(),
        .lastPairedDeviceName = manager.lastPairedDeviceName(),
        .lastPairedAt = manager.lastPairedAt(),
        .pairingURI = manager.pairingURI(),
    };
}

PhoneSyncBlockState PhoneSyncBlockState::of(const Values &values, const QLocale &locale)
{
    PhoneSyncBlockState state;
    state.isSwitchOn = values.isEnabled;
    state.showsDetails = values.isEnabled;
    state.securityError = values.securityError;
    if (!values.isEnabled)
        return state;
    if (values.pairingCode) {
        state.pairingCode = values.pairingCode->value;
        if (values.pairingURI)
            state.pairingQrText = values.pairingURI->text();
    } else {
        state.offersNewCode = true;
    }
    if (values.lastPairedDeviceName) {
        state.connectionText = *values.lastPairedDeviceName + QStringLiteral(" 연결됨");
        const QString when = values.lastPairedAt
                                 ? DateText::dateTime(InstantClock::toDateTime(*values.lastPairedAt).toLocalTime(), locale)
                                 : QString();
        state.lastConnectionText = QStringLiteral("마지막 연결: ") + when;
    } else {
        state.connectionText = noDeviceText;
    }
    return state;
}
