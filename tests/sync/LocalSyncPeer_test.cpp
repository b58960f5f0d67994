// The reference peer against a real sync manager and server on 127.0.0.1:
// pairing, the pinned certificate, its state file, and pulls and pushes
// that bring two todo files together.
#include "LocalSyncPeer.h"

#include "FaultyFileSystem.h"
#include "FileSecretStore.h"
#include "LocalSyncPeerError.h"
#include "LocalSyncSecurity.h"
#include "LocalSyncSnapshotStore.h"
#include "LocalSyncTestClient.h"
#include "MobileSyncCredentials.h"
#include "MobileSyncManager.h"
#include "TodoTestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <set>

namespace {

using Kind = LocalSyncPeerError::Kind;

// "title" of each item, sorted: two files agree when these agree.
std::multiset<QString> contents(const QList<TodoItem> &items)
{
    std::multiset<QString> result;
    for (const TodoItem &item : items)
        result.insert(item.id.toString() + u' ' + item.title + (item.isCompleted ? QStringLiteral(" done") : QString()));
    return result;
}

class LocalSyncPeerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { LocalSyncTestClient::ensureCoreApplication(); }

    void SetUp() override
    {
        MobileSyncManagerOptions options;
        options.secretStore = &secrets;
        options.server.bindAddress = QStringLiteral("127.0.0.1");
        options.server.port = 0;
        configure(options.server);
        manager = std::make_unique<MobileSyncManager>(
            server.filePath(), std::make_unique<QSettings>(folder.path(QStringLiteral("settings.conf")), QSettings::IniFormat),
            nullptr, options, [this] {
                // The server's storage reads the clock between reading the
                // todo file and committing: where another writer is played.
                if (beforeCommit)
                    beforeCommit();
                return now.load();
            });
        manager->beginPairing();
        ASSERT_TRUE(manager->isListening());
    }

    virtual void configure(LocalSyncServerOptions &) {}

    LocalSyncPeerEndpoint endpoint() const { return {QStringLiteral("127.0.0.1"), manager->listeningPort()}; }
    QString code() const { return manager->pairingCode()->value; }

    // Runs a peer operation on a thread of its own while the server's event loop runs here.
    template <typename Work>
    auto serving(Work &&work)
    {
        return LocalSyncTestClient::whileServing(std::forward<Work>(work));
    }
    std::optional<Kind> pairingFailure(const QString &pairingCode, const QString &name = QStringLiteral("Linux 노트북"))
    {
        try {
            serving([&] { return peer.pair(endpoint(), pairingCode, name); });
            return std::nullopt;
        } catch (const LocalSyncPeerError &error) {
            lastError = error.localizedDescription();
            return error.kind();
        }
    }
    void pairPeer()
    {
        ASSERT_EQ(pairingFailure(code()), std::nullopt) << lastError.toStdString();
    }

    TestFolder folder;
    FileSecretStore secrets{folder.path(QStringLiteral("secrets"))};
    const FileTodoRepository server{folder.path(QStringLiteral("server.json"))};
    const FileTodoRepository local{folder.path(QStringLiteral("local.json"))};
    const QString statePath = folder.path(QStringLiteral("peer/sync-peer.json"));
    std::atomic<Instant> now = 800'000'000;
    std::unique_ptr<MobileSyncManager> manager;
    LocalSyncPeer peer{statePath, local};
    QString lastError;
    // Set only while no pairing runs (the clock is read on other threads then).
    std::function<void()> beforeCommit;
};

TEST_F(LocalSyncPeerTest, PairingKeepsTheTokenAndThePinInAPrivateFile)
{
    // The stored state carries the server's token and the pin of its identity, in a 0600 file.
    const LocalSyncPeerState state = serving([&] { return peer.pair(endpoint(), code(), QStringLiteral("Linux 노트북")); });
    EXPECT_EQ(state.token, manager->credentials()->token());
    EXPECT_EQ(state.certificatePin, manager->tlsIdentity()->certificatePin);
    EXPECT_EQ(state.certificatePin, LocalSyncSecurity::certificatePin(manager->tlsIdentity()->certificate));
    EXPECT_EQ(state.server, QStringLiteral("127.0.0.1:%1").arg(manager->listeningPort()));
    EXPECT_TRUE(state.deviceID.startsWith(QStringLiteral("peer-")));
    EXPECT_FALSE(state.lastDocument);
    EXPECT_EQ(LocalSyncPeerState::load(statePath), state);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(statePath).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(statePath).absolutePath()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    EXPECT_FALSE(QFile::exists(local.filePath())) << "pairing leaves the todo file alone";
}

TEST_F(LocalSyncPeerTest, AServerWithAnotherCertificateGetsNothing)
{
    // A pin that differs from the presented certificate's stops the request before it is sent.
    server.save({makeTodo(QStringLiteral("서버의 할 일"))});
    pairPeer();
    LocalSyncPeerState state = *LocalSyncPeerState::load(statePath);
    state.certificatePin[0] = static_cast<char>(state.certificatePin[0] ^ 1);
    state.save(statePath);
    try {
        serving([&] { return peer.pull(); });
        ADD_FAILURE() << "pulled";
    } catch (const LocalSyncPeerError &error) {
        EXPECT_EQ(error.kind(), Kind::certificatePinMismatch);
        EXPECT_FALSE(error.localizedDescription().contains(state.token)) << "the token is never shown";
    }
    EXPECT_FALSE(QFile::exists(LocalSyncSnapshotStore(server.filePath()).currentPath())) << "no request reached the server";
    EXPECT_FALSE(QFile::exists(local.filePath()));
}

TEST_F(LocalSyncPeerTest, PairingFromAQrCodeTriesItsAddressesInOrder)
{
    // The manager's QR code carries the address, port, pin and code: an address where nothing listens comes first
    // and is passed over, and the peer pairs at the next one.
    LocalSyncPairingURI uri = *manager->pairingURI();
    EXPECT_EQ(uri.hosts, QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(uri.port, manager->listeningPort());
    EXPECT_EQ(uri.certificatePin, manager->tlsIdentity()->certificatePin);
    EXPECT_EQ(uri.code, code());
    uri.hosts.prepend(QStringLiteral("127.0.0.2"));
    const LocalSyncPeerState state = serving([&] { return peer.pair(uri, QStringLiteral("Linux 노트북")); });
    EXPECT_EQ(state.server, QStringLiteral("127.0.0.1:%1").arg(manager->listeningPort()));
    EXPECT_EQ(state.token, manager->credentials()->token());
    EXPECT_EQ(manager->pairingCode(), std::nullopt) << "the code was used";
}

TEST_F(LocalSyncPeerTest, AQrCodeWhosePinDiffersFromTheServersGetsNothingSent)
{
    // A server presenting another certificate than the QR code names is refused before the pairing starts: it
    // counts no attempt, the code stays open, and no pairing is stored.
    LocalSyncPairingURI uri = *manager->pairingURI();
    uri.certificatePin[0] = static_cast<char>(uri.certificatePin[0] ^ 1);
    try {
        serving([&] { return peer.pair(uri, QStringLiteral("Linux 노트북")); });
        ADD_FAILURE() << "paired";
    } catch (const LocalSyncPeerError &error) {
        EXPECT_EQ(error.kind(), Kind::certificatePinMismatch);
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("QR"))) << error.what();
    }
    EXPECT_EQ(manager->credentials()->failedPairingAttempts(), 0);
    EXPECT_TRUE(manager->pairingCode().has_value());
    EXPECT_FALSE(QFile::exists(statePath));
}

TEST_F(LocalSyncPeerTest, PairingRefusalsAndWhatCounts)
{
    // A non-normalised name is refused without counting; a used code is refused.
    const QString right = code();
    const QString wrong = right == QStringLiteral("0000000000") ? QStringLiteral("1111111111") : QStringLiteral("0000000000");
    for (int attempt = 1; attempt <= 4; ++attempt)
        EXPECT_EQ(pairingFailure(wrong), Kind::pairingRefused);
    EXPECT_EQ(manager->credentials()->failedPairingAttempts(QStringLiteral("127.0.0.1")), 4);
    EXPECT_EQ(pairingFailure(right, QStringLiteral("Linux 노트북 ")), Kind::pairingRefused);
    EXPECT_TRUE(lastError.contains(QStringLiteral("공백"))) << lastError.toStdString();
    EXPECT_EQ(manager->credentials()->failedPairingAttempts(QStringLiteral("127.0.0.1")), 4) << "the trailing space does not count";
    EXPECT_EQ(pairingFailure(right), std::nullopt) << lastError.toStdString();
    EXPECT_EQ(pairingFailure(right), Kind::pairingRefused) << "the code is single-use";
    EXPECT_FALSE(QFile::exists(local.filePath()));
}

TEST_F(LocalSyncPeerTest, WithoutPairingPullAndPushSaySo)
{
    // No state file: both operations fail with notPaired.
    for (const auto &operation : {std::function<void()>([&] { peer.pull(); }), std::function<void()>([&] { peer.push(); })}) {
        try {
            operation();
            ADD_FAILURE() << "ran without pairing";
        } catch (const LocalSyncPeerError &error) {
            EXPECT_EQ(error.kind(), Kind::notPaired);
        }
    }
}

TEST_F(LocalSyncPeerTest, PullsAndPushesBringBothFilesTogether)
{
    // Edits, additions and deletions on both sides end in the same list on both.
    const TodoItem kept = makeTodo(QStringLiteral("서버: 그대로"), 100);
    const TodoItem renamedOnServer = makeTodo(QStringLiteral("서버: 이름 바뀔 것"), 100);
    const TodoItem deletedOnServer = makeTodo(QStringLiteral("서버: 지울 것"), 100);
    const TodoItem deletedOnPeer = makeTodo(QStringLiteral("서버: 피어가 지울 것"), 100);
    server.save({kept, renamedOnServer, deletedOnServer, deletedOnPeer});
    const TodoItem peerOnly = makeTodo(QStringLiteral("피어: 처음부터"), 100);
    local.save({peerOnly});
    pairPeer();

    const LocalSyncPeer::Summary pulled = serving([&] { return peer.pull(); });
    EXPECT_EQ(pulled.revision, 1u);
    EXPECT_EQ(local.load().size(), 5);
    EXPECT_EQ(pulled.itemCount, 4) << "what the server sent, not the merged list";
    const LocalSyncPeer::Summary pushed = serving([&] { return peer.push(); });
    EXPECT_EQ(pushed.revision, 2u);
    EXPECT_EQ(pushed.attempts, 1);
    EXPECT_EQ(pushed.itemCount, 5) << "what was sent";
    EXPECT_EQ(contents(server.load()), contents(local.load()));

    // The computer renames one and deletes one; the peer edits, adds and deletes.
    TodoItem renamed = renamedOnServer;
    renamed.title = QStringLiteral("서버: 새 이름");
    renamed.updatedAt = 200;
    QList<TodoItem> onServer = server.load();
    onServer.removeIf([&](const TodoItem &item) { return item.id == deletedOnServer.id; });
    std::replace_if(onServer.begin(), onServer.end(), [&](const TodoItem &item) { return item.id == renamed.id; }, renamed);
    server.save(onServer);

    TodoItem completed = peerOnly;
    completed.isCompleted = true;
    completed.updatedAt = 300;
    QList<TodoItem> onPeer = local.load();
    onPeer.removeIf([&](const TodoItem &item) { return item.id == deletedOnPeer.id || item.id == peerOnly.id; });
    onPeer.append(completed);
    onPeer.append(makeTodo(QStringLiteral("피어: 새로 만든 것"), 300));
    local.save(onPeer);

    const LocalSyncPeer::Summary second = serving([&] { return peer.push(); });
    EXPECT_EQ(second.attempts, 2) << "the computer's edits made the first push stale";
    serving([&] { return peer.pull(); });

    const QList<TodoItem> serverItems = server.load();
    EXPECT_EQ(contents(serverItems), contents(local.load()));
    QStringList names = titles(serverItems);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("서버: 그대로"), QStringLiteral("서버: 새 이름"),
                                  QStringLiteral("피어: 새로 만든 것"), QStringLiteral("피어: 처음부터")}));
    const auto done = std::find_if(serverItems.begin(), serverItems.end(), [&](const TodoItem &item) { return item.id == peerOnly.id; });
    ASSERT_NE(done, serverItems.end());
    EXPECT_TRUE(done->isCompleted);
}

TEST_F(LocalSyncPeerTest, EachOperationReportsWhatItChangedAndWhatItsMergesDecidedAgainst)
{
    // A pull reports this computer's additions and counts what the server sent. Then both sides edit: the peer's
    // later title wins over the computer's, the computer deletes a todo the peer edits, the peer deletes one the
    // computer edits. As the protocol's merge does, a deletion removes its todo whichever side edited it. The push
    // is refused as stale once; its merge of the server's changes reports the three conflicts, the accepted push
    // what it changed on the server. The state keeps the instant of the last accepted document.
    const TodoItem report = makeTodo(QStringLiteral("보고서"), 100);
    const TodoItem shopping = makeTodo(QStringLiteral("장보기"), 100);
    const TodoItem dishes = makeTodo(QStringLiteral("설거지"), 100);
    server.save({report, shopping, dishes});
    pairPeer();
    LocalSyncPeer timed(statePath, local, {}, [] { return Instant(5000); });
    const LocalSyncPeer::Summary pulled = serving([&] { return timed.pull(); });
    using Side = SyncChangeReport::Side;
    using Kind = SyncChangeReport::Conflict::Kind;
    EXPECT_EQ(pulled.report.changes(Side::local).size(), 3);
    EXPECT_TRUE(pulled.report.changes(Side::remote).isEmpty()) << "a pull changes nothing on the server";
    EXPECT_TRUE(pulled.report.conflicts().isEmpty());
    EXPECT_EQ(LocalSyncPeerState::load(statePath)->lastSyncAt, Instant(5000));

    const TodoItem theirs = editedTodo(report, 200, [](TodoItem &item) { item.title = QStringLiteral("보고서 초안"); });
    const TodoItem dishesPinned = editedTodo(dishes, 200, [](TodoItem &item) { item.isPinned = true; });
    server.save({theirs, dishesPinned});
    const TodoItem ours = editedTodo(report, 300, [](TodoItem &item) { item.title = QStringLiteral("보고서 완성"); });
    const TodoItem shoppingNoted = editedTodo(shopping, 300, [](TodoItem &item) { item.notes = QStringLiteral("두부"); });
    local.save({ours, shoppingNoted});

    const LocalSyncPeer::Summary pushed = serving([&] { return timed.push(); });
    EXPECT_EQ(pushed.attempts, 2);
    const QList<SyncChangeReport::Conflict> &conflicts = pushed.report.conflicts();
    ASSERT_EQ(conflicts.size(), 3);
    EXPECT_EQ(conflicts[0].kind, Kind::changeLost);
    EXPECT_EQ(conflicts[0].loser, Side::remote);
    EXPECT_EQ(conflicts[0].lost.title, QStringLiteral("보고서 초안"));
    EXPECT_EQ(conflicts[0].kept->title, QStringLiteral("보고서 완성"));
    EXPECT_EQ(conflicts[1].kind, Kind::editLostToDeletion);
    EXPECT_EQ(conflicts[1].lost, shoppingNoted);
    EXPECT_EQ(conflicts[2].kind, Kind::editLostToDeletion);
    EXPECT_EQ(conflicts[2].loser, Side::remote);
    EXPECT_EQ(conflicts[2].lost, dishesPinned);
    EXPECT_FALSE(conflicts[2].kept) << "the peer's deletion stands against the computer's edit";

    QStringList localChanges, serverChanges;
    for (const SyncChangeReport::Change &change : pushed.report.changes(Side::local))
        localChanges.append(change.item().title);
    for (const SyncChangeReport::Change &change : pushed.report.changes(Side::remote))
        serverChanges.append(change.item().title);
    EXPECT_EQ(localChanges, QStringList{QStringLiteral("장보기")}) << "the todo the computer deleted went";
    EXPECT_EQ(serverChanges, (QStringList{QStringLiteral("보고서 완성"), QStringLiteral("설거지")}));
    EXPECT_EQ(contents(server.load()), contents(local.load()));
}

TEST_F(LocalSyncPeerTest, AStateFileWithoutTheLastSyncTimeStillReads)
{
    // A state written before the time was kept reads with none; a damaged time is refused like any damage.
    pairPeer();
    QJsonObject object = QJsonDocument::fromJson(readFile(statePath)).object();
    ASSERT_FALSE(object.contains(QStringLiteral("lastSyncAt")));
    EXPECT_EQ(LocalSyncPeerState::load(statePath)->lastSyncAt, std::nullopt);
    object.insert(QStringLiteral("lastSyncAt"), QStringLiteral("어제"));
    writeFile(statePath, QJsonDocument(object).toJson());
    try {
        LocalSyncPeerState::load(statePath);
        ADD_FAILURE() << "read a damaged time";
    } catch (const LocalSyncPeerError &error) {
        EXPECT_EQ(error.kind(), Kind::unreadableState);
    }
}

TEST_F(LocalSyncPeerTest, TheStateFileGoesThroughTheTodoFilesFileSystem)
{
    // Given a peer whose todo file lives on a recording file system, its state is written and read there, and a failing read is an unreadable state.
    using Operation = FaultyFileSystem::Operation;
    FaultyFileSystem files;
    LocalSyncPeer recorded{statePath, FileTodoRepository(local.filePath(), files)};
    LocalSyncPeerState state;
    state.server = QStringLiteral("127.0.0.1:4567");
    state.certificatePin = QByteArray(32, 'p');
    state.token = QStringLiteral("token");
    state.deviceID = QStringLiteral("peer-1");
    state.deviceName = QStringLiteral("노트북");
    state.save(statePath, files);
    EXPECT_TRUE(files.calls().contains(FaultyFileSystem::Call{Operation::rename, statePath}));
    EXPECT_EQ(recorded.pairedState(), state);
    EXPECT_TRUE(files.calls().contains(FaultyFileSystem::Call{Operation::read, statePath}));
    files.setFault(FaultyFileSystem::failingAt(Operation::read, 1, EACCES));
    try {
        recorded.pairedState();
        ADD_FAILURE() << "read a state it could not read";
    } catch (const LocalSyncPeerError &error) {
        EXPECT_EQ(error.kind(), Kind::unreadableState);
    }
}

// A server with a small push limit and a short patience with a busy file.
class LocalSyncPeerUnderPressureTest : public LocalSyncPeerTest
{
protected:
    void configure(LocalSyncServerOptions &options) override
    {
        options.maximumPushBodyBytes = 65536;
        options.busyFileTimeout = std::chrono::milliseconds(200);
    }
};

TEST_F(LocalSyncPeerUnderPressureTest, ListTooLargeForTheServerIsReportedAsSuch)
{
    // A push over the server's limit ends with "too large", not a broken connection.
    QList<TodoItem> many;
    for (int i = 0; i < 1000; ++i)
        many.append(makeTodo(QStringLiteral("피어의 할 일 %1").arg(i), 100));
    local.save(many);
    pairPeer();
    try {
        serving([&] { return peer.push(); });
        ADD_FAILURE() << "the server took a body over its limit";
    } catch (const LocalSyncPeerError &error) {
        EXPECT_EQ(error.kind(), Kind::tooLarge);
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("너무 커서"))) << error.what();
    }
    EXPECT_TRUE(server.load().isEmpty());
}

TEST_F(LocalSyncPeerUnderPressureTest, BusyServerIsAskedAgainAfterTheWaitItNames)
{
    // The computer's file changes under every commit for a while: the server
    // answers 503, the peer waits as told and its push lands afterwards.
    local.save({makeTodo(QStringLiteral("피어: 보낼 것"), 100)});
    pairPeer();
    const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    int written = 0;
    beforeCommit = [&] {
        if (std::chrono::steady_clock::now() < busyUntil)
            server.save(server.load() << makeTodo(QStringLiteral("컴퓨터: %1").arg(++written), 100));
    };
    const LocalSyncPeer::Summary pushed = serving([&] { return peer.push(); });
    beforeCommit = nullptr;
    EXPECT_GT(written, 0);
    const QList<TodoItem> serverItems = server.load();
    EXPECT_EQ(serverItems.size(), written + 1);
    EXPECT_TRUE(titles(serverItems).contains(QStringLiteral("피어: 보낼 것")));
    EXPECT_EQ(contents(serverItems), contents(local.load()));
    EXPECT_GE(pushed.attempts, 1);
}

} // namespace
