#pragma once

#include "Instant.h"
#include "MobileSyncPairingCode.h"

#include <QLocale>
#include <QString>

#include <optional>

class PhoneSync;

// What the settings window's phone block ("iPhone 연동") shows for phone
// sync's published values. Everything below the switch shows only while
// sync is on, except a security error, which also shows while it is off
// (switching on without credentials flips the switch back, and the reason
// must stay readable).
struct PhoneSyncBlockState {
    // Phone sync's values the block follows.
    struct Values {
        bool isEnabled = false;
        std::optional<MobileSyncPairingCode> pairingCode;
        std::optional<QString> securityError;
        std::optional<QString> lastPairedDeviceName;
        std::optional<Instant> lastPairedAt;
        // The pairing URI's text, for the QR code.
        std::optional<QString> pairingQrText;

        static Values of(const PhoneSync &sync);
    };

    static inline const QString explanation = QStringLiteral(
        "같은 Wi\u2011Fi에서 TLS 1.3으로 암호화해 동기화해요. 연결 코드는 이 컴퓨터의 인증서와 묶이며 5분 동안 한 번만 "
        "사용할 수 있어요.");
    static inline const QString noDeviceText = QStringLiteral("연결된 iPhone 없음");

    bool isSwitchOn = false;
    // The explanation, the code or its button, the connection line.
    bool showsDetails = false;
    std::optional<QString> securityError;
    // The offered code (with its expiry and "취소"), and what its QR code
    // carries when the server listens.
    std::optional<QString> pairingCode;
    std::optional<QString> pairingQrText;
    // When the offered code stops being accepted (the line under it counts
    // down to it).
    std::optional<Instant> pairingCodeExpiresAt;
    // "연결 코드 만들기" while no code is offered.
    bool offersNewCode = false;
    // "연결된 iPhone 없음", or the device name followed by " 연결됨".
    QString connectionText;
    // "마지막 연결: " and the date and time, with "연결 해제", once a phone paired.
    std::optional<QString> lastConnectionText;

    static PhoneSyncBlockState of(const Values &values, const QLocale &locale);

    // The code as shown, in two groups of five for reading: "94991 56927".
    static QString groupedCode(const QString &code);
    // The line under the code at `now`: "4:59 후 만료" (minutes and seconds
    // left, rounded up), then "만료됨 · 새 코드를 만드세요".
    static QString expiryText(Instant expiresAt, Instant now);

    friend bool operator==(const PhoneSyncBlockState &, const PhoneSyncBlockState &) = default;
};
