#include "settings/PhoneSyncBlockState.h"

#include "model/PhoneSync.h"
#include "ui/DateText.h"

#include <cmath>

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
        state.pairingCodeExpiresAt = values.pairingCode->expiresAt;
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

QString PhoneSyncBlockState::groupedCode(const QString &code)
{
    if (code.size() <= 5)
        return code;
    return code.left(5) + QLatin1Char(' ') + code.mid(5);
}

QString PhoneSyncBlockState::expiryText(Instant expiresAt, Instant now)
{
    const qint64 left = qint64(std::ceil(expiresAt - now));
    if (left <= 0)
        return QStringLiteral("만료됨 · 새 코드를 만드세요");
    return QStringLiteral("%1:%2 후 만료").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}
