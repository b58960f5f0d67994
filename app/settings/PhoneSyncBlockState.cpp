#include "settings/PhoneSyncBlockState.h"

#include "model/PhoneSync.h"
#include "ui/DateText.h"

PhoneSyncBlockState::Values PhoneSyncBlockState::Values::of(const PhoneSync &sync)
{
    return Values{
        .isEnabled = sync.isEnabled(),
        .pairingCode = sync.pairingCode(),
        .securityError = sync.securityError(),
        .lastPairedDeviceName = sync.lastPairedDeviceName(),
        .lastPairedAt = sync.lastPairedAt(),
        .pairingQrText = sync.pairingQrText(),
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
        state.pairingQrText = values.pairingQrText;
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
