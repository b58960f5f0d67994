#include "MobileSyncCredentials.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace LocalSyncSecurity;

namespace {

const QString storedToken = QStringLiteral("c3RvcmVkIHRva2VuIGZvciB0aGUgcGFpcmluZyB0ZXN0cw==");
const QString deviceName = QStringLiteral("민지의 iPhone");

// What a phone that typed `code` sends to /pair for `nonce`.
QByteArray phoneProof(const QString &code, const QByteArray &nonce, const QByteArray &pin,
                      const QString &name = deviceName)
{
    const std::optional<QByteArray> key = derivePairingKey(code, nonce, pin);
    EXPECT_TRUE(key);
    return key ? clientProof(*key, nonce, pin, name) : QByteArray();
}

class MobileSyncCredentialsTest : public ::testing::Test
{
protected:
    struct Window {
        MobileSyncPairingCode code;
        QByteArray nonce;
        QByteArray proof; // the correct proof for deviceName
    };

    // Opens a pairing window and plays the phone's part up to its proof.
    Window openWindow()
    {
        const std::optional<MobileSyncPairingCode> code = credentials.beginPairing();
        EXPECT_TRUE(code);
        const std::optional<QByteArray> nonce = credentials.currentPairingNonce();
        EXPECT_TRUE(nonce);
        if (!code || !nonce)
            return {};
        return {*code, *nonce, phoneProof(code->value, *nonce, pin)};
    }

    // A refused attempt that is cheap: the nonce check fails before any key derivation.
    void failWithWrongNonce(int times)
    {
        for (int attempt = 0; attempt < times; ++attempt)
            EXPECT_FALSE(credentials.consumePairingProof(QByteArray(32, '\x01'), deviceName, QByteArray(32, '\x02')));
    }

    Instant now = 800'000'000;
    bool randomFails = false;
    const QByteArray pin = certificatePin("the server certificate");
    MobileSyncCredentials credentials{storedToken, pin, [this] { return now; },
                                      [this](std::span<unsigned char> bytes) {
                                          return randomFails ? std::int32_t{-9} : systemRandomSource()(bytes);
                                      }};
};

} // namespace

TEST_F(MobileSyncCredentialsTest, HandshakeComputedOnBothSidesAgrees)
{
    // The phone's proof is accepted, and the server proof it recomputes with the handed-out token matches.
    const Window window = openWindow();
    const std::optional<MobileSyncPairingAcceptance> acceptance =
        credentials.consumePairingProof(window.nonce, deviceName, window.proof);
    ASSERT_TRUE(acceptance);
    EXPECT_EQ(acceptance->token, storedToken);

    const std::optional<QByteArray> phoneKey = derivePairingKey(window.code.value, window.nonce, pin);
    ASSERT_TRUE(phoneKey);
    EXPECT_TRUE(constantTimeEquals(
        serverProof(*phoneKey, window.nonce, pin, deviceName, window.proof, acceptance->token), acceptance->serverProof));
    EXPECT_EQ(credentials.failedPairingAttempts(), 0);
}

TEST_F(MobileSyncCredentialsTest, BeginPairingOffersATenDigitCodeForFiveMinutes)
{
    // A new window shows a valid code that expires 300 seconds from now.
    const std::optional<MobileSyncPairingCode> code = credentials.beginPairing();
    ASSERT_TRUE(code);
    EXPECT_TRUE(isValidPairingCode(code->value));
    EXPECT_EQ(code->expiresAt, now + 300);
    EXPECT_EQ(credentials.currentPairingNonce().value_or(QByteArray()).size(), pairingNonceByteCount);
}

TEST_F(MobileSyncCredentialsTest, CodeIsSingleUse)
{
    // After a successful pairing the same code, nonce and proof are refused and the nonce is gone.
    const Window window = openWindow();
    ASSERT_TRUE(credentials.consumePairingProof(window.nonce, deviceName, window.proof));
    EXPECT_FALSE(credentials.consumePairingProof(window.nonce, deviceName, window.proof));
    EXPECT_EQ(credentials.failedPairingAttempts(), 1);
    EXPECT_FALSE(credentials.currentPairingNonce());
}

TEST_F(MobileSyncCredentialsTest, ProofAtOrAfterExpiryIsRefusedAndCounted)
{
    // The window closes at its expiry instant: a correct proof then is a failed attempt.
    const Window window = openWindow();
    now = window.code.expiresAt;
    EXPECT_FALSE(credentials.consumePairingProof(window.nonce, deviceName, window.proof));
    EXPECT_EQ(credentials.failedPairingAttempts(), 1);
}

TEST_F(MobileSyncCredentialsTest, ProofJustBeforeExpiryIsAccepted)
{
    // Until the expiry instant the code still works.
    const Window window = openWindow();
    now = window.code.expiresAt - 0.001;
    EXPECT_TRUE(credentials.consumePairingProof(window.nonce, deviceName, window.proof));
}

TEST_F(MobileSyncCredentialsTest, NonceQueryAfterExpiryClosesTheWindow)
{
    // Asking for the nonce of an expired window clears it, failure count included.
    const Window window = openWindow();
    failWithWrongNonce(2);
    EXPECT_EQ(credentials.failedPairingAttempts(), 2);
    now = window.code.expiresAt;
    EXPECT_FALSE(credentials.currentPairingNonce());
    EXPECT_EQ(credentials.failedPairingAttempts(), 0);
    now = window.code.expiresAt - 10; // even a clock stepping back finds no window
    EXPECT_FALSE(credentials.currentPairingNonce());
}

TEST_F(MobileSyncCredentialsTest, FifthFailureBlocksEvenTheRightProofForAMinute)
{
    // Five failures block nonce and proofs for 60 s without counting; then the same code works again.
    const Window window = openWindow();
    EXPECT_FALSE(credentials.consumePairingProof(window.nonce, deviceName, QByteArray(32, '\0')));
    failWithWrongNonce(3);
    EXPECT_EQ(credentials.failedPairingAttempts(), 4);
    EXPECT_FALSE(credentials.blockedUntil());
    EXPECT_FALSE(credentials.consumePairingProof(window.nonce, QStringLiteral("other"), window.proof));
    EXPECT_EQ(credentials.blockedUntil(), now + 60);
    EXPECT_EQ(credentials.failedPairingAttempts(), 0);

    now += 59;
    EXPECT_FALSE(credentials.consumePairingProof(window.nonce, deviceName, window.proof));
    EXPECT_FALSE(credentials.currentPairingNonce());
    EXPECT_EQ(credentials.failedPairingAttempts(), 0) << "blocked attempts are not counted";

    now += 1;
    EXPECT_EQ(credentials.currentPairingNonce(), window.nonce);
    EXPECT_TRUE(credentials.consumePairingProof(window.nonce, deviceName, window.proof));
}

TEST_F(MobileSyncCredentialsTest, CountingStartsAfreshAfterABlock)
{
    // After a block lifts, four more failures do not block again; the fifth does.
    openWindow();
    failWithWrongNonce(5);
    now += 60;
    failWithWrongNonce(4);
    EXPECT_FALSE(credentials.blockedUntil() > now);
    EXPECT_TRUE(credentials.currentPairingNonce());
    failWithWrongNonce(1);
    EXPECT_EQ(credentials.blockedUntil(), now + 60);
}

TEST_F(MobileSyncCredentialsTest, BlockOutlastingTheWindowLeavesTheCodeExpired)
{
    // A block that ends after the expiry does not extend the window.
    const Window window = openWindow();
    now += 280;
    failWithWrongNonce(5);
    now += 60;
    EXPECT_FALSE(credentials.consumePairingProof(window.nonce, deviceName, window.proof));
    EXPECT_FALSE(credentials.currentPairingNonce());
}

TEST_F(MobileSyncCredentialsTest, RefusalsThatCountAsFailures)
{
    // Every refusal outside a block is one failed attempt; the fifth blocks; the window survives.
    const Window window = openWindow();
    const struct {
        const char *name;
        QByteArray nonce;
        QString deviceName;
        QByteArray proof;
    } rows[] = {
        {"another nonce", QByteArray(32, '\x07'), deviceName, window.proof},
        {"short nonce", window.nonce.left(31), deviceName, window.proof},
        {"wrong proof", window.nonce, deviceName, QByteArray(32, '\x07')},
        {"short proof", window.nonce, deviceName, window.proof.left(31)},
        {"proof made for another device name", window.nonce, QStringLiteral("iPad"), window.proof},
    };
    int expectedFailures = 0;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(credentials.consumePairingProof(row.nonce, row.deviceName, row.proof));
        EXPECT_EQ(credentials.failedPairingAttempts(), ++expectedFailures % 5);
    }
    EXPECT_EQ(credentials.blockedUntil(), now + 60);
    now += 60;
    EXPECT_TRUE(credentials.consumePairingProof(window.nonce, deviceName, window.proof));
}

TEST_F(MobileSyncCredentialsTest, ProofWithoutAWindowCounts)
{
    // With no window (never opened, or cancelled) a proof is refused and counted.
    const Window window = openWindow();
    credentials.cancelPairing();
    EXPECT_FALSE(credentials.currentPairingNonce());
    EXPECT_FALSE(credentials.consumePairingProof(window.nonce, deviceName, window.proof));
    EXPECT_EQ(credentials.failedPairingAttempts(), 1);
}

TEST_F(MobileSyncCredentialsTest, CancelClearsFailuresAndBlock)
{
    // Cancelling also lifts a block and resets the count.
    openWindow();
    failWithWrongNonce(5);
    ASSERT_TRUE(credentials.blockedUntil());
    credentials.cancelPairing();
    EXPECT_FALSE(credentials.blockedUntil());
    EXPECT_EQ(credentials.failedPairingAttempts(), 0);
}

TEST_F(MobileSyncCredentialsTest, NewWindowReplacesTheOldAndLiftsTheBlock)
{
    // A second beginPairing wins: the first code and nonce no longer work, a block is lifted.
    const Window first = openWindow();
    failWithWrongNonce(5);
    const Window second = openWindow();
    EXPECT_FALSE(credentials.blockedUntil());
    EXPECT_NE(first.nonce, second.nonce);
    EXPECT_FALSE(credentials.consumePairingProof(first.nonce, deviceName, first.proof));
    EXPECT_FALSE(credentials.consumePairingProof(second.nonce, deviceName, phoneProof(first.code.value, second.nonce, pin)));
    EXPECT_TRUE(credentials.consumePairingProof(second.nonce, deviceName, second.proof));
}

TEST_F(MobileSyncCredentialsTest, BeginPairingFailureChangesNothing)
{
    // Without random bytes no window opens and an open one stays as it was.
    const Window window = openWindow();
    failWithWrongNonce(2);
    randomFails = true;
    EXPECT_FALSE(credentials.beginPairing());
    EXPECT_EQ(credentials.failedPairingAttempts(), 2);
    EXPECT_EQ(credentials.currentPairingNonce(), window.nonce);
    EXPECT_TRUE(credentials.consumePairingProof(window.nonce, deviceName, window.proof));
}

TEST_F(MobileSyncCredentialsTest, NoTokenNoWindow)
{
    // Without a token there is nothing to hand out, so no window opens.
    credentials.replaceToken(std::nullopt);
    EXPECT_FALSE(credentials.beginPairing());
    EXPECT_FALSE(credentials.currentPairingNonce());
}

TEST_F(MobileSyncCredentialsTest, ReplacingTheTokenClosesTheWindow)
{
    // A token change closes the window opened for the old one; the next pairing hands out the new token.
    const Window old = openWindow();
    const QString newToken = QStringLiteral("bmV3IHRva2VuIGFmdGVyIGRpc2Nvbm5lY3RpbmcgYWxsIGRldmljZXM=");
    credentials.replaceToken(newToken);
    EXPECT_FALSE(credentials.currentPairingNonce());
    EXPECT_FALSE(credentials.consumePairingProof(old.nonce, deviceName, old.proof));
    EXPECT_EQ(credentials.token(), newToken);

    const Window fresh = openWindow();
    const std::optional<MobileSyncPairingAcceptance> acceptance =
        credentials.consumePairingProof(fresh.nonce, deviceName, fresh.proof);
    ASSERT_TRUE(acceptance);
    EXPECT_EQ(acceptance->token, newToken);
}

TEST_F(MobileSyncCredentialsTest, AcceptsOnlyTheStoredToken)
{
    // Bearer tokens must match byte for byte; with no token nothing is accepted.
    const struct {
        const char *name;
        QString presented;
        bool accepted;
    } rows[] = {
        {"the stored token", storedToken, true},
        {"one character off", storedToken.left(43) + QLatin1Char('A'), false},
        {"a prefix", storedToken.left(10), false},
        {"empty", QString(), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(credentials.acceptsToken(row.presented), row.accepted);
    }
    credentials.replaceToken(std::nullopt);
    EXPECT_FALSE(credentials.acceptsToken(QString()));
    EXPECT_FALSE(credentials.acceptsToken(storedToken));
}

TEST_F(MobileSyncCredentialsTest, ConcurrentCorrectProofsPairOnce)
{
    // Two connections racing with the right proof: exactly one gets the token.
    const Window window = openWindow();
    std::atomic<int> accepted = 0;
    auto attempt = [&] {
        if (credentials.consumePairingProof(window.nonce, deviceName, window.proof))
            ++accepted;
    };
    std::thread first(attempt);
    std::thread second(attempt);
    first.join();
    second.join();
    EXPECT_EQ(accepted.load(), 1);
}

TEST(MobileSyncCredentialsDerivationTest, OtherCallsAnswerWhileAProofIsDerived)
{
    // While one proof's key is being derived, a token check answers at once,
    // and the token replaced meanwhile makes that proof fail.
    const QByteArray pin = certificatePin("the server certificate");
    std::atomic<bool> signalNextClockRead = false;
    std::promise<void> attemptStarted;
    MobileSyncCredentials credentials{storedToken, pin, [&] {
                                          if (signalNextClockRead.exchange(false))
                                              attemptStarted.set_value();
                                          return Instant{800'000'000};
                                      }};
    const std::optional<MobileSyncPairingCode> code = credentials.beginPairing();
    ASSERT_TRUE(code);
    const QByteArray nonce = *credentials.currentPairingNonce();
    const QByteArray proof = phoneProof(code->value, nonce, pin);

    std::atomic<bool> attemptDone = false;
    signalNextClockRead = true;
    std::optional<MobileSyncPairingAcceptance> acceptance;
    std::thread attempt([&] {
        acceptance = credentials.consumePairingProof(nonce, deviceName, proof);
        attemptDone = true;
    });
    attemptStarted.get_future().wait();
    EXPECT_TRUE(credentials.acceptsToken(storedToken));
    credentials.replaceToken(QStringLiteral("bmV3IHRva2Vu"));
    EXPECT_FALSE(attemptDone.load()) << "the token check waited for the derivation";
    attempt.join();
    EXPECT_FALSE(acceptance);
    EXPECT_EQ(credentials.token(), QStringLiteral("bmV3IHRva2Vu"));
}

TEST_F(MobileSyncCredentialsTest, FailuresBlockOnlyTheAddressTheyCameFrom)
{
    // Five junk proofs from one address block that address for 60 s; a phone
    // on another address still gets the nonce and pairs meanwhile.
    const QString flooder = QStringLiteral("192.168.0.66");
    const QString phone = QStringLiteral("192.168.0.20");
    const Window window = openWindow();
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_FALSE(credentials.consumePairingProof(QByteArray(32, '\x01'), deviceName, QByteArray(32, '\x02'), flooder));
    EXPECT_EQ(credentials.blockedUntil(flooder), now + 60);
    EXPECT_FALSE(credentials.currentPairingNonce(flooder));
    EXPECT_FALSE(credentials.consumePairingProof(window.nonce, deviceName, window.proof, flooder)) << "blocked";
    EXPECT_EQ(credentials.failedPairingAttempts(flooder), 0) << "nothing counted while blocked";

    EXPECT_EQ(credentials.currentPairingNonce(phone), window.nonce);
    EXPECT_EQ(credentials.blockedUntil(phone), std::nullopt);
    EXPECT_TRUE(credentials.consumePairingProof(window.nonce, deviceName, window.proof, phone));
}

TEST_F(MobileSyncCredentialsTest, WrongProofsFromEveryAddressTogetherCloseTheWindow)
{
    // Guesses spread over addresses, none blocked, still meet the global cap:
    // the window closes and even the right proof is refused.
    MobileSyncCredentials capped{storedToken, pin, [this] { return now; }, systemRandomSource(), 3};
    const std::optional<MobileSyncPairingCode> code = capped.beginPairing();
    const std::optional<QByteArray> nonce = capped.currentPairingNonce();
    ASSERT_TRUE(code && nonce);
    const QString wrongCode = code->value == QStringLiteral("0000000000") ? QStringLiteral("1111111111")
                                                                          : QStringLiteral("0000000000");
    const QByteArray guess = phoneProof(wrongCode, *nonce, pin);
    // Junk with another nonce is no guess of the code and does not count globally.
    for (int address = 0; address < 4; ++address)
        EXPECT_FALSE(capped.consumePairingProof(QByteArray(32, '\x01'), deviceName, guess, QString::number(address)));
    for (int address = 0; address < 2; ++address) {
        EXPECT_FALSE(capped.consumePairingProof(*nonce, deviceName, guess, QStringLiteral("10.0.0.%1").arg(address)));
        EXPECT_TRUE(capped.currentPairingNonce()) << "still open after " << address + 1 << " guesses";
    }
    EXPECT_FALSE(capped.consumePairingProof(*nonce, deviceName, guess, QStringLiteral("10.0.0.9")));
    EXPECT_FALSE(capped.currentPairingNonce()) << "the third guess closed the window";
    EXPECT_FALSE(capped.consumePairingProof(*nonce, deviceName, phoneProof(code->value, *nonce, pin),
                                            QStringLiteral("10.0.0.10")));
}

TEST_F(MobileSyncCredentialsTest, NewAddressGetsAPlaceWhenEveryTrackedOneIsBlocked)
{
    // A flood from more addresses than are tracked, each blocked by five
    // cheap proofs: a phone on a new address is counted and pairs all the
    // same; the block that ends first made room for it.
    const Window window = openWindow();
    for (qsizetype address = 0; address <= MobileSyncCredentials::defaultMaximumTrackedAddresses; ++address) {
        now = now + 0.001;
        for (int attempt = 0; attempt < 5; ++attempt)
            credentials.consumePairingProof(QByteArray(32, '\x01'), deviceName, QByteArray(32, '\x02'),
                                            QString::number(address));
    }
    EXPECT_EQ(credentials.blockedUntil(QStringLiteral("0")), std::nullopt) << "the first block made room";
    EXPECT_TRUE(credentials.blockedUntil(QStringLiteral("2")));
    const QString phone = QStringLiteral("192.168.0.20");
    EXPECT_FALSE(credentials.consumePairingProof(window.nonce, deviceName, QByteArray(32, '\x02'), phone));
    EXPECT_EQ(credentials.failedPairingAttempts(phone), 1) << "counted";
    EXPECT_EQ(credentials.blockedUntil(QStringLiteral("1")), std::nullopt) << "the next block made room";
    EXPECT_TRUE(credentials.consumePairingProof(window.nonce, deviceName, window.proof, phone));
}
