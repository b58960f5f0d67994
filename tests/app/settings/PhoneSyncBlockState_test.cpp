// What the settings' phone block shows for the sync manager's values.
#include "settings/PhoneSyncBlockState.h"

#include "LocalSyncPairingURI.h"
#include "ui/DateText.h"

#include <gtest/gtest.h>

namespace {

using Values = PhoneSyncBlockState::Values;

// The expected time texts below assume this locale.
const QLocale korean(QLocale::Korean, QLocale::SouthKorea);

// A pairing URI with fixed values; only its text is used, as the QR text that a case passes in and
// expects back.
LocalSyncPairingURI sampleURI()
{
    return {.hosts = {QStringLiteral("192.168.0.12")},
            .port = 4567,
            .certificatePin = QByteArray(32, '\x11'),
            .code = QStringLiteral("0123456789")};
}

TEST(PhoneSyncBlockStateTest, TheBlockFollowsTheManagersValues)
{
    // A ten-digit code that expires at instant 900,000,000; the block copies its value and expiry
    // only when sync is on.
    const MobileSyncPairingCode code{QStringLiteral("0123456789"), 900'000'000};
    const QDateTime pairedAt(QDate(2026, 12, 13), QTime(15, 4));
    const Instant pairedInstant = InstantClock::fromDateTime(pairedAt);
    // The expected text for pairedAt in this locale, where 15:04 shows as afternoon 3:04.
    const QString lastLine = QStringLiteral("마지막 연결: 2026년 12월 13일 오후 3:04");
    const QString error = QStringLiteral("안전한 연결 코드를 만들지 못했습니다.");
    const QString device = QStringLiteral("민지의 iPhone");

    // Each case maps the manager's values to the full expected state, with defaults elsewhere.
    // With the switch off, a code and a paired device are hidden and only a securityError stays.
    // In these cases offersNewCode is set only when there is no code, and the QR text appears only
    // when the values carry one.
    const struct {
        const char *what;
        Values values;
        PhoneSyncBlockState expected;
    } cases[] = {
        {"off: only the switch", {.isEnabled = false, .pairingCode = code, .lastPairedDeviceName = device},
         {.isSwitchOn = false}},
        {"off with an error: the error stays readable", {.isEnabled = false, .securityError = error},
         {.isSwitchOn = false, .securityError = error}},
        {"on, nothing paired", {.isEnabled = true},
         {.isSwitchOn = true, .showsDetails = true, .offersNewCode = true, .connectionText = QStringLiteral("연결된 iPhone 없음")}},
        {"on with a code and its QR code", {.isEnabled = true, .pairingCode = code, .pairingQrText = sampleURI().text()},
         {.isSwitchOn = true, .showsDetails = true, .pairingCode = code.value, .pairingQrText = sampleURI().text(),
          .pairingCodeExpiresAt = code.expiresAt, .connectionText = QStringLiteral("연결된 iPhone 없음")}},
        {"a code while the server does not listen: no QR code", {.isEnabled = true, .pairingCode = code},
         {.isSwitchOn = true, .showsDetails = true, .pairingCode = code.value, .pairingCodeExpiresAt = code.expiresAt,
          .connectionText = QStringLiteral("연결된 iPhone 없음")}},
        {"paired", {.isEnabled = true, .lastPairedDeviceName = device, .lastPairedAt = pairedInstant},
         {.isSwitchOn = true, .showsDetails = true, .offersNewCode = true,
          .connectionText = QStringLiteral("민지의 iPhone 연결됨"), .lastConnectionText = lastLine}},
        {"paired with an error and a new code",
         {.isEnabled = true, .pairingCode = code, .securityError = error, .lastPairedDeviceName = device,
          .lastPairedAt = pairedInstant},
         {.isSwitchOn = true, .showsDetails = true, .securityError = error, .pairingCode = code.value,
          .pairingCodeExpiresAt = code.expiresAt, .connectionText = QStringLiteral("민지의 iPhone 연결됨"),
          .lastConnectionText = lastLine}},
    };
    // On failure the message prints the two connection texts, which vary with the paired device
    // and time.
    for (const auto &testCase : cases) {
        const PhoneSyncBlockState state = PhoneSyncBlockState::of(testCase.values, korean);
        EXPECT_EQ(state, testCase.expected) << testCase.what << ": " << state.connectionText.toStdString() << " / "
                                            << state.lastConnectionText.value_or(QString()).toStdString();
    }
}

TEST(PhoneSyncBlockStateTest, TheExplanationSaysThisComputerWithANonBreakingHyphen)
{
    // U+2011 keeps the word from breaking at its hyphen when the explanation wraps.
    EXPECT_TRUE(PhoneSyncBlockState::explanation.contains(QStringLiteral("Wi\u2011Fi")));
    EXPECT_TRUE(PhoneSyncBlockState::explanation.contains(QStringLiteral("이 컴퓨터의 인증서")));
    EXPECT_FALSE(PhoneSyncBlockState::explanation.contains(QStringLiteral("Mac")));
}

TEST(PhoneSyncBlockStateTest, TheCodeReadsInTwoGroupsAndItsExpiryCountsDown)
{
    // Given a ten-digit code, it shows as two groups of five; its expiry line counts minutes and seconds down, then says it expired.
    EXPECT_EQ(PhoneSyncBlockState::groupedCode(QStringLiteral("9499156927")), QStringLiteral("94991 56927"));
    // The expiry is 300 s after the first row's now, so that row shows 5:00. With 299.5 s left it
    // still shows 5:00, and with 0.8 s left it shows 0:01, so part of a second counts as a whole
    // one. From expires onward, the text says the code expired.
    const Instant expires = 900'000'300;
    const struct {
        Instant now;
        const char *expected;
    } rows[] = {
        {900'000'000, "5:00 후 만료"},
        {900'000'000.5, "5:00 후 만료"},
        {900'000'001, "4:59 후 만료"},
        {900'000'290, "0:10 후 만료"},
        {900'000'299.2, "0:01 후 만료"},
        {900'000'300, "만료됨 · 새 코드를 만드세요"},
        {900'000'900, "만료됨 · 새 코드를 만드세요"},
    };
    // row.now is printed so that a failing row can be found.
    for (const auto &row : rows)
        EXPECT_EQ(PhoneSyncBlockState::expiryText(expires, row.now), QString::fromUtf8(row.expected)) << row.now;
}

} // namespace
