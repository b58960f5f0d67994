// The mobile sync manager: preparation, switching, pairing windows, the
// paired phone, disconnecting, deleting everything and the token rotation
// flag, with its settings in a private file, its secrets in a private file
// store and its server on 127.0.0.1.
#include "MobileSyncManager.h"

#include "FaultySecretStore.h"
#include "FileSecretStore.h"
#include "LocalSyncPeerClient.h"
#include "LocalSyncPeerError.h"
#include "LocalSyncTLSIdentityStore.h"
#include "LocalSyncTestClient.h"
#include "MobileSyncCredentials.h"
#include "MobileSyncKeyring.h"
#include "TodoTestSupport.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Text expected when sync is switched on after delete-all left no token to serve with.
const QString credentialsText = QStringLiteral("이 컴퓨터의 안전한 연결 자격증명을 준비하지 못해 iPhone 연동을 시작할 수 없습니다.");
const QString identityText = QStringLiteral("TLS identity를 준비하지 못해 iPhone 연동을 시작할 수 없습니다.");
// Text shown when reading the TLS key fails; 107 is the notAvailable status that Faults returns.
const QString keyFailureText = QStringLiteral("이 컴퓨터의 TLS 키를 만들지 못했습니다: 키링 상태 107");

using Keys = QStringList;

// Runs the event loop until `done` holds or 10 seconds pass.
bool processEventsUntil(const std::function<bool()> &done)
{
    // Each pass runs a nested event loop for 10 ms, so queued signals and replies from other
    // threads get delivered between checks of `done`.
    const QDeadlineTimer deadline(10'000);
    while (!done() && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Checking once more after the deadline reports a condition that became true during the last
    // pass.
    return done();
}

// Fails writes and deletions of the token, and reads of the TLS key, when asked.
struct Faults {
    bool tokenWrites = false;
    bool tokenDeletion = false;
    bool keyReads = false;

    // The fault captures `this`, so flags changed after the store is built take effect on the next
    // call. The fixture declares `faults` before `store` so it lives at least as long as the store
    // that uses it.
    FaultySecretStore::Fault fault()
    {
        return [this](Operation operation, const SecretItemAttributes &item) {
            const bool isToken = item.account == QStringLiteral("mac-auth-token");
            // Failing both add and update makes any token save fail, whether or not an item
            // already exists.
            const bool fails = (isToken && tokenWrites && (operation == Operation::add || operation == Operation::update))
                               || (isToken && tokenDeletion && operation == Operation::remove)
                               || (keyReads && item.itemClass == SecretItemKind::key);
            return fails ? SecretStatus::notAvailable : SecretStatus::success;
        };
    }
};

class MobileSyncManagerTest : public testing::Test
{
protected:
    // QSettings, timers and event loops in these tests need a core application, which is made once
    // for the whole suite.
    static void SetUpTestSuite() { LocalSyncTestClient::ensureCoreApplication(); }

    // Each call opens a new QSettings on the same INI file. It is destroyed at the end of the
    // calling expression, which writes setSetting's value to disk before the next manager reads
    // it.
    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(folder.path(QStringLiteral("settings.conf")), QSettings::IniFormat);
    }
    QVariant setting(const QString &key) const { return settings()->value(key); }
    void setSetting(const QString &key, const QVariant &value) const { settings()->setValue(key, value); }
    Keys settingKeys() const { return settings()->allKeys(); }

    // The manager gets the faulty wrapper as its store and a clock reading `now`, so tests can
    // move time by assigning it. Port 0 lets the system pick a free port, which listeningPort
    // reports.
    std::unique_ptr<MobileSyncManager> makeManager()
    {
        MobileSyncManagerOptions options;
        options.secretStore = &store;
        options.server.bindAddress = QStringLiteral("127.0.0.1");
        options.server.port = 0;
        return std::make_unique<MobileSyncManager>(folder.todoFile(), settings(), nullptr, options,
                                                   [this] { return now.load(); });
    }

    // Reads `files` directly, past the fault wrapper, so it shows what is really stored even while
    // faults are on.
    std::optional<QString> storedToken() { return MobileSyncKeyring::loadToken(files); }

    // Pairs like a phone, on a thread of its own while the event loop runs here.
    LocalSyncPeerClient::Pairing pair(const MobileSyncManager &manager, const QString &code,
                                      const QString &deviceName = QStringLiteral("민지의 iPhone"))
    {
        const LocalSyncPeerClient client({QStringLiteral("127.0.0.1"), manager.listeningPort()});
        return LocalSyncTestClient::whileServing([&] { return client.pair(code, deviceName); });
    }
    // The kind of the error pairing ends with, or nothing when it succeeded.
    std::optional<LocalSyncPeerError::Kind> pairingFailure(const MobileSyncManager &manager, const QString &code)
    {
        // A thrown LocalSyncPeerError becomes its kind, so tests can compare refusals with
        // EXPECT_EQ.
        try {
            pair(manager, code);
            return std::nullopt;
        } catch (const LocalSyncPeerError &error) {
            return error.kind();
        }
    }

    TestFolder folder;
    FileSecretStore files{folder.path(QStringLiteral("secrets"))};
    Faults faults;
    FaultySecretStore store{files, faults.fault()};
    // Time in seconds handed to each manager. For example, a code made at 800'000'010 expires at
    // 800'000'310.
    std::atomic<Instant> now = 800'000'000;
};

// Records the order of the manager's signals and the value seen at each.
struct SignalLog {
    explicit SignalLog(MobileSyncManager &manager)
    {
        QObject::connect(&manager, &MobileSyncManager::aboutToChange, [this, &manager] {
            // Records isEnabled at the moment aboutToChange fires, which shows whether the signal
            // comes before or after the change.
            entries.append(QStringLiteral("about:%1").arg(manager.isEnabled()));
        });
        QObject::connect(&manager, &MobileSyncManager::isEnabledChanged,
                         [this](bool on) { entries.append(QStringLiteral("enabled:%1").arg(on)); });
        QObject::connect(&manager, &MobileSyncManager::pairingCodeChanged, [this] { entries.append(QStringLiteral("code")); });
        QObject::connect(&manager, &MobileSyncManager::securityErrorChanged,
                         [this] { entries.append(QStringLiteral("error")); });
        QObject::connect(&manager, &MobileSyncManager::lastPairedDeviceChanged,
                         [this] { entries.append(QStringLiteral("device")); });
    }
    QStringList entries;
};

TEST_F(MobileSyncManagerTest, WithoutASettingSyncStartsOffWithFreshCredentials)
{
    // No "mobileSync.enabled": off, yet a token and the identity are prepared and stored.
    const auto manager = makeManager();
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_FALSE(manager->isListening());
    EXPECT_FALSE(manager->securityError());
    EXPECT_FALSE(manager->pairingCode());
    EXPECT_FALSE(manager->lastPairedDeviceName());
    ASSERT_TRUE(manager->credentials());
    ASSERT_TRUE(manager->tlsIdentity());
    const std::optional<QString> token = manager->credentials()->token();
    ASSERT_TRUE(token);
    // 32 random bytes in base64 take ceil(32/3) = 11 groups of 4 characters, which is 44.
    EXPECT_EQ(token->size(), 44);
    EXPECT_EQ(QByteArray::fromBase64(token->toLatin1()).size(), 32);
    EXPECT_EQ(storedToken(), token);
    EXPECT_EQ(manager->credentials()->certificatePin(), manager->tlsIdentity()->certificatePin);
    // A separate identity store over the same files loads the same pin, so the identity was
    // persisted, not just held.
    EXPECT_EQ(LocalSyncTLSIdentityStore(files).loadOrCreate().certificatePin, manager->tlsIdentity()->certificatePin);
    EXPECT_EQ(settingKeys(), Keys{}) << "creation writes no setting";
}

TEST_F(MobileSyncManagerTest, TheStoredSettingStartsTheServerWithTheSameTokenAndPin)
{
    // A later manager reuses the token and pin and starts serving at once when the setting is on.
    const auto first = makeManager();
    const QString token = *first->credentials()->token();
    const QByteArray pin = first->tlsIdentity()->certificatePin;
    // Written after the first manager, which therefore started off and wrote nothing itself.
    setSetting(MobileSyncManager::enabledKey, true);
    const auto second = makeManager();
    EXPECT_TRUE(second->isEnabled());
    EXPECT_TRUE(second->isListening());
    EXPECT_EQ(second->credentials()->token(), token);
    EXPECT_EQ(second->tlsIdentity()->certificatePin, pin);
}

TEST_F(MobileSyncManagerTest, SwitchingWritesTheSettingAndStartsOrStopsTheServer)
{
    // On: setting true and listening; off: setting false, stopped, pairing window and code gone.
    const auto manager = makeManager();
    SignalLog log(*manager);
    manager->setEnabled(true);
    EXPECT_TRUE(manager->isListening());
    EXPECT_EQ(setting(MobileSyncManager::enabledKey).toBool(), true);
    // "about:0" before "enabled:1" shows aboutToChange fires while the old state still holds.
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("about:0"), QStringLiteral("enabled:1")}));

    manager->beginPairing();
    ASSERT_TRUE(manager->pairingCode());
    ASSERT_TRUE(manager->credentials()->currentPairingNonce());
    log.entries.clear();
    manager->setEnabled(false);
    EXPECT_FALSE(manager->isListening());
    EXPECT_EQ(setting(MobileSyncManager::enabledKey).toBool(), false);
    EXPECT_FALSE(manager->pairingCode());
    EXPECT_FALSE(manager->credentials()->currentPairingNonce());
    // Withdrawing the pairing code is announced as a second change, with its own aboutToChange
    // after sync is already off.
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("about:1"), QStringLiteral("enabled:0"), QStringLiteral("about:0"),
                                        QStringLiteral("code")}));
    manager->setEnabled(false);
    // No new entries: the count stays at the four already logged.
    EXPECT_EQ(log.entries.size(), 4) << "an equal value changes nothing";
}

TEST_F(MobileSyncManagerTest, AnIdentityFailureKeepsSyncOffForGood)
{
    // The setting is on but the key cannot be read: off, the identity's text, and every attempt falls back.
    setSetting(MobileSyncManager::enabledKey, true);
    faults.keyReads = true;
    const auto manager = makeManager();
    EXPECT_FALSE(manager->isEnabled());
    // The credentials are withheld along with the identity, not just the server.
    EXPECT_FALSE(manager->credentials());
    EXPECT_FALSE(manager->tlsIdentity());
    EXPECT_EQ(manager->securityError(), keyFailureText);

    manager->setEnabled(true);
    EXPECT_EQ(setting(MobileSyncManager::enabledKey).toBool(), false);
    // The manager does not switch back to off at once; it happens later through the event loop, so
    // the test waits for it.
    EXPECT_TRUE(processEventsUntil([&] { return !manager->isEnabled(); })) << "flips back to off";
    EXPECT_EQ(manager->securityError(), keyFailureText) << "the earlier text stays";

    manager->beginPairing();
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_FALSE(manager->pairingCode());
    EXPECT_EQ(manager->securityError(), keyFailureText);
    faults.keyReads = false;
    // The keys are readable again, yet the new manager stays off because the failed switch stored
    // false.
    EXPECT_FALSE(makeManager()->isEnabled()) << "the failed switch wrote false";
}

TEST_F(MobileSyncManagerTest, BeginningPairingSwitchesOnAndTheNewestCodeReplacesTheOld)
{
    // Two calls: the second code is published with its 300-second expiry and replaces the first.
    const auto manager = makeManager();
    manager->beginPairing();
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_TRUE(manager->isListening());
    ASSERT_TRUE(manager->pairingCode());
    const QByteArray firstNonce = *manager->credentials()->currentPairingNonce();
    now = now + 10;
    manager->beginPairing();
    ASSERT_TRUE(manager->pairingCode());
    // The expiry counts from the second call: 800'000'010 + 300 = 800'000'310.
    EXPECT_EQ(manager->pairingCode()->expiresAt, now + 300);
    EXPECT_TRUE(LocalSyncSecurity::isValidPairingCode(manager->pairingCode()->value));
    // The second call made a fresh nonce, so the first code no longer verifies.
    EXPECT_NE(manager->credentials()->currentPairingNonce(), firstNonce);
    EXPECT_FALSE(manager->securityError());
}

TEST_F(MobileSyncManagerTest, ASuccessfulPairingWithdrawsTheCodeAndRemembersThePhone)
{
    // A phone pairs over TLS: it gets the token, the code is withdrawn, name and time are stored.
    const auto manager = makeManager();
    manager->beginPairing();
    const QString code = manager->pairingCode()->value;
    const LocalSyncPeerClient::Pairing pairing = pair(*manager, code);
    EXPECT_EQ(pairing.token, manager->credentials()->token());
    EXPECT_EQ(pairing.certificatePin, manager->tlsIdentity()->certificatePin);
    // The paired device is recorded through the event loop after the client call returns, so the
    // test waits for it.
    ASSERT_TRUE(processEventsUntil([&] { return manager->lastPairedDeviceName().has_value(); }));
    EXPECT_EQ(manager->lastPairedDeviceName(), QStringLiteral("민지의 iPhone"));
    EXPECT_EQ(manager->lastPairedAt(), now.load());
    EXPECT_FALSE(manager->pairingCode());
    EXPECT_EQ(setting(MobileSyncManager::lastPairedDeviceNameKey).toString(), QStringLiteral("민지의 iPhone"));
    // The instant is stored as a date-time, converted by InstantClock.
    EXPECT_EQ(setting(MobileSyncManager::lastPairedAtKey).toDateTime(), InstantClock::toDateTime(now));

    const auto later = makeManager();
    EXPECT_EQ(later->lastPairedDeviceName(), QStringLiteral("민지의 iPhone"));
    EXPECT_EQ(later->lastPairedAt(), now.load());
    // The code is withdrawn after use, so the same code is refused the second time.
    EXPECT_EQ(pairingFailure(*manager, code), LocalSyncPeerError::Kind::pairingRefused) << "a used code";
}

TEST_F(MobileSyncManagerTest, FiveWrongCodesBlockTheRightOneForAMinute)
{
    // Five wrong proofs block the right code too; 60 seconds later the same code works.
    const auto manager = makeManager();
    manager->beginPairing();
    const QString code = manager->pairingCode()->value;
    // Picks a ten-digit code that surely differs from the real one.
    const QString wrong = code == QStringLiteral("0000000000") ? QStringLiteral("1111111111") : QStringLiteral("0000000000");
    for (int attempt = 1; attempt <= 5; ++attempt)
        EXPECT_EQ(pairingFailure(*manager, wrong), LocalSyncPeerError::Kind::pairingRefused) << attempt;
    // The block is per client address and lasts 60 seconds from the fifth wrong attempt.
    EXPECT_EQ(manager->credentials()->blockedUntil(QStringLiteral("127.0.0.1")), now + 60);
    EXPECT_EQ(pairingFailure(*manager, code), LocalSyncPeerError::Kind::pairingRefused);
    // At +59 the time is 800'000'059, still before the block ends at 800'000'060.
    now = now + 59;
    EXPECT_EQ(pairingFailure(*manager, code), LocalSyncPeerError::Kind::pairingRefused);
    now = now + 2;
    // At +61 the block is over and, with 61 well under the 300-second expiry, the same code still
    // pairs.
    EXPECT_EQ(pairingFailure(*manager, code), std::nullopt);
}

TEST_F(MobileSyncManagerTest, ARotationFlagAtCreationReplacesTheToken)
{
    // A pending rotation makes a new token, removes the flag, and the old token is refused.
    setSetting(MobileSyncManager::enabledKey, true);
    // A first manager with sync on stores a token; the temporary manager is destroyed at the end
    // of the statement.
    const QString old = *makeManager()->credentials()->token();
    setSetting(MobileSyncManager::tokenRotationRequiredKey, true);
    const auto manager = makeManager();
    const QString fresh = *manager->credentials()->token();
    EXPECT_NE(fresh, old);
    EXPECT_EQ(storedToken(), fresh);
    EXPECT_FALSE(settingKeys().contains(MobileSyncManager::tokenRotationRequiredKey));
    const quint16 port = manager->listeningPort();
    // Asks the running server for the to-do list with `token` and returns the HTTP status.
    const auto statusWith = [&](const QString &token) {
        return LocalSyncTestClient::whileServing([&] { return LocalSyncTestClient::statusOf(LocalSyncTestClient::getTodos(port, token)); });
    };
    EXPECT_EQ(statusWith(old), 401);
    EXPECT_EQ(statusWith(fresh), 200);
}

TEST_F(MobileSyncManagerTest, DisconnectingReplacesTheTokenAndForgetsThePhone)
{
    // Old phones are refused, the paired phone is forgotten, and sync stays on.
    setSetting(MobileSyncManager::lastPairedDeviceNameKey, QStringLiteral("폰"));
    // The current time makes a real timestamp that loads as lastPairedAt.
    setSetting(MobileSyncManager::lastPairedAtKey, QDateTime::currentDateTimeUtc());
    const auto manager = makeManager();
    EXPECT_EQ(manager->lastPairedDeviceName(), QStringLiteral("폰"));
    manager->beginPairing();
    const QString old = *manager->credentials()->token();
    manager->disconnectAllDevices();
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_TRUE(manager->isListening());
    EXPECT_FALSE(manager->pairingCode());
    EXPECT_FALSE(manager->credentials()->currentPairingNonce());
    EXPECT_FALSE(manager->lastPairedDeviceName());
    EXPECT_FALSE(manager->lastPairedAt());
    EXPECT_FALSE(manager->securityError());
    const std::optional<QString> fresh = manager->credentials()->token();
    ASSERT_TRUE(fresh);
    EXPECT_NE(*fresh, old);
    EXPECT_EQ(storedToken(), fresh);
    // The old token is refused in memory as well as replaced in storage.
    EXPECT_FALSE(manager->credentials()->acceptsToken(old));
    // Only the enabled flag written by beginPairing remains; the device name and time keys were
    // removed.
    EXPECT_EQ(settingKeys(), Keys{MobileSyncManager::enabledKey});
}

TEST_F(MobileSyncManagerTest, DisconnectingWithAStoreRefusingWritesTurnsOffAndRotatesNextTime)
{
    // The store refuses the new token: off, its text, the flag stays and the next manager rotates.
    const auto manager = makeManager();
    manager->setEnabled(true);
    const QString old = *manager->credentials()->token();
    // Both add and update of the token now fail, so the new token cannot be saved.
    faults.tokenWrites = true;
    manager->disconnectAllDevices();
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_FALSE(manager->isListening());
    EXPECT_EQ(manager->securityError(), QStringLiteral("이 컴퓨터의 연결 토큰을 키링에서 갱신하지 못했습니다 (107)."));
    // The old token is dropped from memory even though the store still holds it, as storedToken
    // shows below.
    EXPECT_FALSE(manager->credentials()->token()) << "the old token is gone from memory";
    EXPECT_EQ(setting(MobileSyncManager::tokenRotationRequiredKey).toBool(), true);
    EXPECT_EQ(storedToken(), old);

    faults.tokenWrites = false;
    // The flag left behind makes the next manager make and store a new token at creation.
    const auto next = makeManager();
    EXPECT_NE(next->credentials()->token(), old);
    EXPECT_EQ(storedToken(), next->credentials()->token());
    EXPECT_FALSE(settingKeys().contains(MobileSyncManager::tokenRotationRequiredKey));
}

TEST_F(MobileSyncManagerTest, DeletingEverythingLeavesNoTokenAndNoSettings)
{
    // Delete-all: off, no token stored or held, no settings; switching on then fails and flips back,
    // while beginPairing makes a new token and switches on.
    setSetting(MobileSyncManager::lastPairedDeviceNameKey, QStringLiteral("폰"));
    const auto manager = makeManager();
    manager->beginPairing();
    manager->deleteAllLocalData();
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_FALSE(manager->isListening());
    EXPECT_FALSE(manager->pairingCode());
    EXPECT_FALSE(manager->lastPairedDeviceName());
    EXPECT_FALSE(manager->credentials()->token());
    EXPECT_FALSE(storedToken());
    EXPECT_FALSE(manager->securityError());
    // Both the device name and the enabled flag written by beginPairing are gone.
    EXPECT_EQ(settingKeys(), Keys{});

    // setEnabled does not make a token, so with none held it shows credentialsText and reverts to
    // off.
    manager->setEnabled(true);
    EXPECT_EQ(manager->securityError(), credentialsText);
    EXPECT_FALSE(manager->isListening());
    EXPECT_TRUE(processEventsUntil([&] { return !manager->isEnabled(); }));
    EXPECT_EQ(setting(MobileSyncManager::enabledKey).toBool(), false);

    // Unlike setEnabled, beginPairing makes and stores a new token when none is held.
    manager->beginPairing();
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_TRUE(manager->isListening());
    EXPECT_TRUE(manager->pairingCode());
    EXPECT_FALSE(manager->securityError());
    EXPECT_TRUE(manager->credentials()->token());
    EXPECT_EQ(storedToken(), manager->credentials()->token());
}

TEST_F(MobileSyncManagerTest, ADeletionTheStoreRefusesKeepsTheRotationFlag)
{
    // The token cannot be deleted: its text is shown and the next manager rotates.
    const auto manager = makeManager();
    const QString old = *manager->credentials()->token();
    faults.tokenDeletion = true;
    // The fault fires only on removal of the token, so the rest of delete-all is unaffected.
    manager->deleteAllLocalData();
    EXPECT_EQ(manager->securityError(), QStringLiteral("이 컴퓨터의 연결 토큰을 키링에서 삭제하지 못했습니다 (107)."));
    EXPECT_EQ(setting(MobileSyncManager::tokenRotationRequiredKey).toBool(), true);
    faults.tokenDeletion = false;
    // The rotation flag makes the next manager replace the token that could not be deleted.
    EXPECT_NE(makeManager()->credentials()->token(), old);
}

TEST_F(MobileSyncManagerTest, BeginningPairingWithoutATokenThatCannotBeStoredStaysOff)
{
    // After delete-all, a refused token store shows its text and leaves sync off.
    const auto manager = makeManager();
    manager->deleteAllLocalData();
    faults.tokenWrites = true;
    // After delete-all no token is held, so beginPairing tries to store a new one and meets the
    // write fault; the text matches the failed disconnect's.
    manager->beginPairing();
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_FALSE(manager->pairingCode());
    EXPECT_EQ(manager->securityError(), QStringLiteral("이 컴퓨터의 연결 토큰을 키링에서 갱신하지 못했습니다 (107)."));
}

TEST_F(MobileSyncManagerTest, ThePushedListReachesTheHandlerOnTheMainThread)
{
    // A phone's push is written and handed to the handler set after creation, on the main thread.
    const auto manager = makeManager();
    manager->beginPairing();
    const LocalSyncPeerClient::Pairing pairing = pair(*manager, manager->pairingCode()->value);
    std::vector<QList<TodoItem>> written;
    Qt::HANDLE handlerThread = nullptr;
    // The handler is set only after pairing, and it is still the one that receives the push.
    manager->setTodosWrittenHandler([&](const QList<TodoItem> &items) {
        written.push_back(items);
        handlerThread = QThread::currentThreadId();
    });
    const LocalSyncPeerClient client({QStringLiteral("127.0.0.1"), manager->listeningPort()});
    const TodoItem item = makeTodo(QStringLiteral("우유 사기"), 900'000'000);
    const auto outcome = LocalSyncTestClient::whileServing([&] {
        return client.pushTodos(pairing.certificatePin, pairing.token, {3, 0, QStringLiteral("phone"), {item}, {}});
    });
    EXPECT_TRUE(outcome.accepted);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(titles(written.front()), QStringList{QStringLiteral("우유 사기")});
    // The push arrived from the client's thread, yet the handler ran on the test's own thread.
    EXPECT_EQ(handlerThread, QThread::currentThreadId());
}

} // namespace
