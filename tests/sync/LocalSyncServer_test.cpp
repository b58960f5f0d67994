// The sync server over real TLS on 127.0.0.1: TLS settings, limits on the
// wire, timeouts, the endpoints with their storage steps, and pairing.
#include "DiagnosticLines.h"
#include "FileTodoRepository.h"
#include "LocalSyncCodec.h"
#include "LocalSyncFixtures.h"
#include "LocalSyncLimits.h"
#include "LocalSyncSecurity.h"
#include "LocalSyncServer.h"
#include "LocalSyncSnapshotStore.h"
#include "LocalSyncStorage.h"
#include "LocalSyncTestClient.h"
#include "MobileSyncCredentials.h"
#include "TestCertificates.h"
#include "TodoChangeJournal.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

namespace {

using namespace LocalSyncTestClient;
using LocalSyncFixtures::item;
using LocalSyncFixtures::summary;

const QString token = QStringLiteral("c2VydmVyIHRlc3QgdG9rZW4gZm9yIHRoZSBzeW5jIHN1aXQ=");
const QString deviceName = QStringLiteral("민지의 iPhone");

LocalSyncTLSIdentity makeIdentity()
{
    TestCertificates::Key key = TestCertificates::generateECKey("P-256");
    const QByteArray certificate = TestCertificates::currentCertificate(key.get());
    return {std::shared_ptr<EVP_PKEY>(key.release(), EVP_PKEY_free), certificate,
            LocalSyncSecurity::certificatePin(certificate)};
}

const LocalSyncTLSIdentity &testIdentity()
{
    static const LocalSyncTLSIdentity identity = makeIdentity();
    return identity;
}

// Inode of a file, 0 when missing: an atomic rewrite always changes it.
ino_t inodeOf(const QString &path)
{
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_ino : 0;
}

LocalSyncDocument decodedDocument(const Reply &reply)
{
    return LocalSyncCodec::decode<LocalSyncDocument>(reply.body);
}

class LocalSyncServerTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { ensureCoreApplication(); }

    void TearDown() override { server.reset(); }

    void startServer(LocalSyncServerOptions options = {})
    {
        if (options.bindAddress.isEmpty())
            options.bindAddress = QStringLiteral("127.0.0.1");
        options.port = 0;
        server = std::make_unique<LocalSyncServer>(
            filePath, credentials, testIdentity(),
            [this](const QList<TodoItem> &items) { writtenLists.push_back(items); },
            [this](const QString &name) {
                const std::lock_guard lock(pairedMutex);
                pairedNames.push_back(name);
            },
            options, serverClock, diagnostics.sink());
        server->start();
        ASSERT_TRUE(server->isListening());
        port = server->listeningPort();
    }

    std::optional<Reply> get() { return whileServing([&] { return getTodos(port, token); }); }
    std::optional<Reply> push(const LocalSyncPushRequest &request)
    {
        return whileServing([&] { return postTodos(port, token, LocalSyncCodec::encode(request)); });
    }
    std::optional<Reply> raw(const QByteArray &bytes)
    {
        return whileServing([&] { return exchange(port, bytes); });
    }
    LocalSyncPushRequest pushOf(quint64 baseRevision, const QList<TodoItem> &items,
                                const QList<LocalSyncTombstone> &tombstones = {})
    {
        return {LocalSyncProtocol::currentVersion, baseRevision, LocalSyncFixtures::phoneID, items, tombstones};
    }
    std::optional<LocalSyncReplicaSnapshot> snapshot()
    {
        return LocalSyncSnapshotStore(filePath).loadSnapshotLocked();
    }
    QString bootstrapID() const { return LocalSyncStorage::bootstrapDeviceID(testIdentity().certificatePin); }

    DiagnosticLines diagnostics;
    QTemporaryDir folder;
    const QString filePath = folder.filePath(QStringLiteral("todos.json"));
    const FileTodoRepository repository{filePath};
    std::atomic<Instant> now = 800'000'000;
    std::shared_ptr<MobileSyncCredentials> credentials = std::make_shared<MobileSyncCredentials>(
        token, testIdentity().certificatePin, [this] { return now.load(); });
    std::vector<QList<TodoItem>> writtenLists; // main thread only
    std::mutex pairedMutex;
    std::vector<QString> pairedNames;
    std::unique_ptr<LocalSyncServer> server;
    quint16 port = 0;
    // The storage reads it between reading the todo file and committing.
    Clock serverClock = InstantClock::now;
};

// ---- TLS ----

TEST_F(LocalSyncServerTest, PresentsTheIdentitysCertificateOverTLS13WithTheProtocolName)
{
    // A phone's handshake: TLS 1.3, our ALPN name, the certificate whose SHA-256 is the pin.
    startServer();
    const auto observed = whileServing([&] {
        std::unique_ptr<Connection> connection = Connection::open(port);
        EXPECT_TRUE(connection);
        struct {
            QByteArray pin, protocol;
            bool resumable;
            std::optional<Reply> reply;
        } seen{};
        if (!connection)
            return seen;
        seen.pin = LocalSyncSecurity::certificatePin(connection->peerCertificateDER());
        seen.protocol = connection->selectedApplicationProtocol();
        connection->write("GET /pair-info HTTP/1.1\r\n\r\n");
        seen.reply = Reply::parse(connection->readAll());
        seen.resumable = connection->receivedResumableSession();
        return seen;
    });
    EXPECT_EQ(observed.pin, testIdentity().certificatePin);
    EXPECT_EQ(observed.pin.size(), 32);
    EXPECT_EQ(observed.protocol, "zezazod-sync/3");
    EXPECT_FALSE(observed.resumable) << "no ticket and no session cache";
    ASSERT_TRUE(observed.reply);
    EXPECT_EQ(statusOf(observed.reply), 401);
}

TEST_F(LocalSyncServerTest, RefusesHandshakesOutsideTLS13OrItsProtocol)
{
    // Each row: what a client offers and whether the handshake succeeds.
    startServer();
    struct Row {
        const char *name;
        TLSOptions options;
        bool connects;
    } rows[] = {
        {"TLS 1.3 with our protocol", {}, true},
        {"TLS 1.2 only", {"zezazod-sync/3", TLS1_2_VERSION, TLS1_2_VERSION}, false},
        {"TLS 1.0 to 1.2", {"zezazod-sync/3", TLS1_VERSION, TLS1_2_VERSION}, false},
        {"another protocol", {"http/1.1", TLS1_3_VERSION, TLS1_3_VERSION}, false},
        {"an older sync protocol", {"zezazod-sync/2", TLS1_3_VERSION, TLS1_3_VERSION}, false},
        {"no ALPN offered", {"", TLS1_3_VERSION, TLS1_3_VERSION}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const bool connected = whileServing([&] { return Connection::open(port, row.options) != nullptr; });
        EXPECT_EQ(connected, row.connects);
    }
}

TEST_F(LocalSyncServerTest, DropsStalledHandshakesAndRequests)
{
    // A peer that never finishes its handshake, or never sends its request, is cut off.
    using namespace std::chrono_literals;
    startServer({.handshakeTimeout = 300ms, .requestTimeout = 600ms});
    EXPECT_TRUE(whileServing([&] { return serverDropsIdleConnection(port, 5, false); }));
    EXPECT_TRUE(whileServing([&] { return serverDropsIdleConnection(port, 5, true); }));
    // Served as usual afterwards.
    EXPECT_EQ(statusOf(raw("GET /nowhere HTTP/1.1\r\n\r\n")), 404);
}

TEST_F(LocalSyncServerTest, ListenerFailureIsOneLineOnStandardError)
{
    // A second server on a port already taken reports and does not listen.
    startServer();
    LocalSyncServerOptions options;
    options.bindAddress = QStringLiteral("127.0.0.1");
    options.port = port;
    LocalSyncServer second(filePath, credentials, testIdentity(), {}, {}, options, InstantClock::now, diagnostics.sink());
    second.start();
    EXPECT_FALSE(second.isListening());
    EXPECT_EQ(diagnostics.lines(), QStringList{QStringLiteral("LocalSyncServer: listener failed Address already in use")});
}

TEST_F(LocalSyncServerTest, UnusableIdentityIsReportedAndNothingListens)
{
    // A certificate that does not belong to the key cannot be served.
    LocalSyncTLSIdentity mismatched = testIdentity();
    mismatched.certificate = makeIdentity().certificate;
    LocalSyncServerOptions options;
    options.bindAddress = QStringLiteral("127.0.0.1");
    options.port = 0;
    LocalSyncServer broken(filePath, credentials, mismatched, {}, {}, options, InstantClock::now, diagnostics.sink());
    broken.start();
    EXPECT_EQ(diagnostics.lines(), QStringList{QStringLiteral("LocalSyncServer: TLS identity wrapping failed")});
    EXPECT_FALSE(broken.isListening());
}

TEST_F(LocalSyncServerTest, StopsAndRestartsOnTheSamePort)
{
    // After stop() nothing answers; start() right after listens on the same port again.
    startServer();
    const quint16 fixedPort = port;
    server.reset();
    LocalSyncServerOptions options;
    options.bindAddress = QStringLiteral("127.0.0.1");
    options.port = fixedPort;
    server = std::make_unique<LocalSyncServer>(filePath, credentials, testIdentity(), nullptr, nullptr, options);
    server->start();
    ASSERT_TRUE(server->isListening());
    EXPECT_EQ(statusOf(raw("GET /nowhere HTTP/1.1\r\n\r\n")), 404);
    for (int round = 0; round < 3; ++round) {
        server->stop();
        EXPECT_FALSE(server->isListening());
        EXPECT_EQ(server->listeningPort(), 0);
        EXPECT_FALSE(whileServing([&] { return Connection::open(port) != nullptr; }));
        server->start();
        ASSERT_TRUE(server->isListening());
        EXPECT_EQ(server->listeningPort(), fixedPort);
        EXPECT_EQ(statusOf(raw("GET /nowhere HTTP/1.1\r\n\r\n")), 404);
    }
}

// ---- Framing on the wire ----

TEST_F(LocalSyncServerTest, AnswersFramingErrorsOnTheWire)
{
    // Each row: raw request bytes and the status that comes back.
    startServer();
    struct Row {
        const char *name;
        QByteArray request;
        int status;
    } rows[] = {
        {"unknown path", "GET /nowhere HTTP/1.1\r\n\r\n", 404},
        {"POST to pair-info", "POST /pair-info HTTP/1.1\r\n\r\n", 405},
        {"origin before routing", "GET /pair-info HTTP/1.1\r\nOrigin: http://evil.example\r\n\r\n", 403},
        {"pair body over 4096", "POST /pair HTTP/1.1\r\nContent-Length: 4097\r\n\r\n", 413},
        {"body over 2 MiB", "POST /todos HTTP/1.1\r\nContent-Length: 2097153\r\n\r\n", 413},
        {"head over 16384", "GET /todos HTTP/1.1\r\nX-Pad: " + QByteArray(17000, 'p'), 431},
        {"request line of one word", "HELLO\r\n\r\n", 400},
        {"no token", "GET /todos HTTP/1.1\r\n\r\n", 401},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Reply> reply = raw(row.request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(statusOf(reply), row.status);
        EXPECT_TRUE(reply->body.isEmpty());
        EXPECT_EQ(reply->headerLines, (QList<QByteArray>{"Content-Length: 0", "X-Content-Type-Options: nosniff",
                                                          "Connection: close"}));
    }
}

TEST_F(LocalSyncServerTest, OversizedBodyIsAnsweredWhileTheClientStillSends)
{
    // A client sending a body past the limit reads 413 once it has sent it all,
    // instead of having its connection reset under it.
    std::signal(SIGPIPE, SIG_IGN); // a reset must fail the test, not end it
    startServer();
    const std::optional<Reply> reply = whileServing([&] {
        std::unique_ptr<Connection> connection = Connection::open(port);
        connection->write("POST /todos HTTP/1.1\r\nContent-Length: 3145728\r\n\r\n");
        const QByteArray piece(65536, 'x');
        for (int i = 0; i < 48; ++i)
            connection->write(piece);
        return Reply::parse(connection->readAll());
    });
    ASSERT_TRUE(reply);
    EXPECT_EQ(statusOf(reply), 413);
}

TEST_F(LocalSyncServerTest, ListOfAHundredThousandTodosIsPushedAndFetched)
{
    // The largest list we promise to carry goes both ways: a phone that can
    // pull it can push it back.
    constexpr int count = 100000;
    QList<TodoItem> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) {
        TodoItem todo = item(i + 1, QStringLiteral("할 일 %1: 장보기와 이메일 답장").arg(i), 10);
        todo.notes = QStringLiteral("메모 %1").arg(i);
        items.append(std::move(todo));
    }
    const QByteArray body = LocalSyncCodec::encode(pushOf(0, items));
    ASSERT_LT(body.size(), LocalSyncLimits::maximumPushBodyBytes);
    ASSERT_GT(body.size(), 2 * 1024 * 1024) << "over the old limit";
    startServer();
    // Generous: the sanitizer build takes minutes over lists this long.
    const auto slowly = [&](const QByteArray &method, const QByteArray &sent) {
        return whileServing([&] {
            std::unique_ptr<Connection> connection = Connection::open(port);
            connection->write(method + " /todos HTTP/1.1\r\nAuthorization: Bearer " + token.toUtf8()
                              + "\r\nX-Todo-Sync-Version: 3\r\nContent-Length: " + QByteArray::number(sent.size())
                              + "\r\n\r\n" + sent);
            return Reply::parse(connection->readAll(600));
        });
    };
    const std::optional<Reply> pushed = slowly("POST", body);
    ASSERT_TRUE(pushed);
    EXPECT_EQ(statusOf(pushed), 200);
    EXPECT_EQ(repository.load().size(), count);
    const std::optional<Reply> fetched = slowly("GET", {});
    ASSERT_TRUE(fetched);
    EXPECT_EQ(statusOf(fetched), 200);
    EXPECT_EQ(decodedDocument(*fetched).items.size(), count);
}

TEST_F(LocalSyncServerTest, RequestReadInTimeIsAnsweredAfterItsCommitHoweverLongStorageTakes)
{
    // The todo file stays locked longer than the request limit: the push still
    // commits, and its answer still arrives.
    using namespace std::chrono_literals;
    repository.save({item(1, "a", 10)});
    startServer({.requestTimeout = 300ms});
    ASSERT_EQ(get()->header("X-Todo-Revision"), "1");
    std::promise<void> locked;
    std::thread holder([&] {
        repository.withFileLock([&] {
            locked.set_value();
            std::this_thread::sleep_for(900ms);
            return 0;
        });
    });
    locked.get_future().wait();
    const std::optional<Reply> reply = push(pushOf(1, {item(1, "a", 10), item(2, "from phone", 50)}));
    holder.join();
    ASSERT_TRUE(reply) << "the connection was cut before its answer";
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(summary(repository.load()), (std::vector<std::string>{"1:a", "2:from phone"}));
}

TEST_F(LocalSyncServerTest, BusyTodoFileIsTriedAgainThenAnsweredRetryLater)
{
    // Another program rewrites the file before every commit: the server keeps
    // trying for a while, then answers 503 with Retry-After and one line; every
    // edit of the other program stays. A file busy only for a moment is served.
    using namespace std::chrono_literals;
    repository.save({item(1, "a", 10)});
    QList<TodoItem> external = {item(1, "a", 10)};
    std::atomic<int> busyWrites = 1000000;
    serverClock = [&] {
        if (busyWrites-- > 0) {
            external.append(item(100 + int(external.size()), "from another program", 20));
            repository.save(external);
        }
        return Instant{900'000'000};
    };
    startServer({.busyFileTimeout = 400ms});
    const std::optional<Reply> refused = push(pushOf(0, {item(2, "from phone", 50)}));
    ASSERT_TRUE(refused);
    EXPECT_EQ(statusOf(refused), 503);
    EXPECT_EQ(refused->header("Retry-After"), "2");
    EXPECT_GT(external.size(), 2 * LocalSyncStorage::maximumCommitAttempts) << "tried again after pauses";
    EXPECT_EQ(repository.load().size(), external.size());
    EXPECT_EQ(diagnostics.lines(),
              QStringList{QStringLiteral("LocalSyncServer: the todo file kept changing under a sync request (answered 503)")});

    busyWrites = 4;
    const std::optional<Reply> served = push(pushOf(0, {item(2, "from phone", 50)}));
    ASSERT_TRUE(served);
    EXPECT_EQ(statusOf(served), 409) << "the other program's edits made new revisions";
    EXPECT_EQ(diagnostics.lines().size(), 1);
}

TEST_F(LocalSyncServerTest, TodoFileLockedByAnotherProgramIsAnswered503WhileTheMainThreadRuns)
{
    // Another program holds the lock (far longer than it should): the push
    // and the fetch are answered 503 with Retry-After once busyFileTimeout
    // has passed, the main thread's event loop runs on meanwhile, and once
    // the lock is free the push lands.
    using namespace std::chrono_literals;
    repository.save({item(1, "a", 10)});
    startServer({.busyFileTimeout = 500ms});
    ASSERT_EQ(get()->header("X-Todo-Revision"), "1");
    LockHoldingProcess holder(filePath, 5);
    ASSERT_TRUE(holder.holds());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    const auto started = std::chrono::steady_clock::now();
    const std::optional<Reply> pushed = push(pushOf(1, {item(1, "a", 10), item(2, "from phone", 50)}));
    const std::optional<Reply> fetched = get();
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(pushed && fetched);
    EXPECT_EQ(statusOf(pushed), 503);
    EXPECT_EQ(pushed->header("Retry-After"), "2");
    EXPECT_EQ(statusOf(fetched), 503);
    EXPECT_LT(waited, 3s) << "answered long before the holder let go";
    EXPECT_GT(ticks, 10) << "the event loop was not held up";
    EXPECT_EQ(diagnostics.lines(),
              QStringList(2, QStringLiteral("LocalSyncServer: the todo file stayed locked by another program through a "
                                            "sync request (answered 503)")));
    holder.release();
    EXPECT_EQ(statusOf(push(pushOf(1, {item(1, "a", 10), item(2, "from phone", 50)}))), 200);
    EXPECT_EQ(summary(repository.load()), (std::vector<std::string>{"1:a", "2:from phone"}));
}

TEST_F(LocalSyncServerTest, FIFOAtTheJournalNeitherHoldsTheServerNorFailsThePush)
{
    // A FIFO where the change journal goes: the push is saved and answered,
    // the journal's failure is one line, and the next request is served.
    repository.save({item(1, "a", 10)});
    const QString journal = TodoChangeJournal::pathFor(filePath);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(journal).absolutePath()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    startServer();
    ASSERT_EQ(get()->header("X-Todo-Revision"), "1");
    const std::optional<Reply> pushed = push(pushOf(1, {item(1, "a", 10), item(2, "from phone", 50)}));
    EXPECT_EQ(statusOf(pushed), 200);
    EXPECT_EQ(summary(repository.load()), (std::vector<std::string>{"1:a", "2:from phone"}));
    EXPECT_EQ(statusOf(get()), 200);
    ASSERT_EQ(diagnostics.lines().size(), 1);
    EXPECT_TRUE(diagnostics.lines().first().contains(QStringLiteral("not a regular file"))) << diagnostics.lines().first().toStdString();
}

TEST_F(LocalSyncServerTest, FirstPushOfTombstonesOnlyLeavesATodoFileBesideTheSnapshot)
{
    // No todo file yet, and a phone's first push carries only deletions: the
    // commit writes an empty todo file with the snapshot, and sync goes on.
    startServer();
    const QUuid gone = LocalSyncFixtures::uuid(7);
    const std::optional<Reply> pushed =
        push(pushOf(0, {}, {{gone, 700'000'000, LocalSyncFixtures::phoneID}}));
    ASSERT_EQ(statusOf(pushed), 200);
    EXPECT_TRUE(QFile::exists(filePath));
    ASSERT_TRUE(snapshot());
    EXPECT_EQ(snapshot()->document.tombstones.size(), 1);
    const std::optional<Reply> fetched = get();
    EXPECT_EQ(statusOf(fetched), 200);
    EXPECT_EQ(statusOf(push(pushOf(1, {item(2, "b", 20)}))), 200);
    EXPECT_EQ(summary(repository.load()), std::vector<std::string>{"2:b"});
}

TEST_F(LocalSyncServerTest, SlowReaderGetsTheWholeAnswer)
{
    // A phone on a slow link reads a long list for several times the
    // request limit, never pausing that long: it gets every byte.
    using namespace std::chrono_literals;
    QList<TodoItem> items;
    for (int i = 0; i < 8000; ++i) {
        TodoItem todo = item(i + 1, QStringLiteral("할 일 %1").arg(i), 10);
        todo.notes = QString(200, u'메');
        items.append(std::move(todo));
    }
    repository.save(items);
    startServer({.requestTimeout = 400ms});
    const auto reply = whileServing([&] {
        // A window well above loopback's segment size: below it, TCP waits
        // for its own probes, which a real slow link does not.
        std::unique_ptr<Connection> connection =
            Connection::open(port, {}, {.receiveBufferBytes = 256 * 1024});
        connection->write("GET /todos HTTP/1.1\r\nAuthorization: Bearer " + token.toUtf8()
                          + "\r\nX-Todo-Sync-Version: 3\r\n\r\n");
        const auto started = std::chrono::steady_clock::now();
        std::optional<Reply> answer = Reply::parse(connection->readSlowly(128 * 1024, 0.05, 60));
        return std::pair(answer, std::chrono::steady_clock::now() - started);
    });
    ASSERT_TRUE(reply.first);
    EXPECT_GT(reply.second, 1200ms) << "the reading took several request limits";
    // One that stops reading once the answer comes is still dropped, after
    // one to two limits: it takes 64 KiB, then nothing for three seconds.
    const auto stalled = whileServing([&] {
        std::unique_ptr<Connection> connection =
            Connection::open(port, {}, {.receiveBufferBytes = 256 * 1024});
        connection->write("GET /todos HTTP/1.1\r\nAuthorization: Bearer " + token.toUtf8()
                          + "\r\nX-Todo-Sync-Version: 3\r\n\r\n");
        // The first 64 KiB, a pause of three seconds, then what the server
        // had sent before it gave up, until its close.
        QByteArray received = connection->readSlowly(64 * 1024, 3, 3.2);
        received += connection->readAll(10);
        return std::pair(received.size(), connection->peerClosed());
    });
    EXPECT_LT(stalled.first, reply.first->body.size());
    EXPECT_TRUE(stalled.second);
    EXPECT_EQ(statusOf(reply.first), 200);
    EXPECT_EQ(reply.first->body.size(), reply.first->header("Content-Length").toLongLong());
    EXPECT_EQ(decodedDocument(*reply.first).items.size(), items.size());
}

TEST_F(LocalSyncServerTest, PushFarOverTheLimitIsAnswered413)
{
    // A push with the token 48 MiB over its limit: the rest is read and
    // dropped as long as it comes, so the client sends it all without a
    // reset and reads 413.
    std::signal(SIGPIPE, SIG_IGN); // a reset must fail the test, not end it
    constexpr qint64 limit = 1024 * 1024;
    constexpr qint64 sent = limit + 48 * 1024 * 1024;
    startServer({.maximumPushBodyBytes = limit});
    const auto reply = whileServing([&] {
        std::unique_ptr<Connection> connection = Connection::open(port);
        connection->write("POST /todos HTTP/1.1\r\nAuthorization: Bearer " + token.toUtf8()
                          + "\r\nX-Todo-Sync-Version: 3\r\nContent-Length: " + QByteArray::number(sent) + "\r\n\r\n");
        const QByteArray piece(1024 * 1024, 'x');
        bool sentAll = true;
        for (qint64 written = 0; written < sent && sentAll; written += piece.size())
            sentAll = connection->write(piece);
        return std::pair(sentAll, Reply::parse(connection->readAll()));
    });
    EXPECT_TRUE(reply.first) << "the connection was dropped under the client";
    EXPECT_EQ(statusOf(reply.second), 413);
}

TEST_F(LocalSyncServerTest, AssemblesPiecesAndAnswersEarlyCloses)
{
    // A head in three writes and a body in two pieces is answered once; a peer
    // that stops inside the body gets 400, one that stops inside the head nothing.
    startServer();
    const auto outcome = whileServing([&] {
        struct {
            std::optional<Reply> pieces, closedInBody;
            QByteArray closedInHead;
        } seen;
        std::unique_ptr<Connection> connection = Connection::open(port);
        for (const QByteArray &piece : {QByteArray("POST /pa"), QByteArray("ir HTTP/1.1\r\nContent-Len"),
                                       QByteArray("gth: 10\r\n\r\n"), QByteArray("{\"no"), QByteArray("nce\":1}")}) {
            connection->write(piece);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        seen.pieces = Reply::parse(connection->readAll());

        connection = Connection::open(port);
        connection->write("POST /todos HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123");
        connection->finishSending();
        seen.closedInBody = Reply::parse(connection->readAll());

        connection = Connection::open(port);
        connection->write("GET /todos HTTP/1.1\r\n");
        connection->finishSending();
        seen.closedInHead = connection->readAll();
        return seen;
    });
    ASSERT_TRUE(outcome.pieces);
    EXPECT_EQ(statusOf(outcome.pieces), 401) << "a complete pairing request without a window";
    ASSERT_TRUE(outcome.closedInBody);
    EXPECT_EQ(statusOf(outcome.closedInBody), 400);
    EXPECT_TRUE(outcome.closedInHead.isEmpty());
}

// ---- Endpoints ----

TEST_F(LocalSyncServerTest, FirstFetchCommitsTheFileAsRevisionOne)
{
    // Three todos, no snapshot: revision 1 with the three, snapshot written;
    // a second fetch answers revision 1 again and writes nothing.
    repository.save({item(1, "a", 10), item(2, "b", 20), item(3, "c", 30)});
    startServer();
    const std::optional<Reply> first = get();
    ASSERT_TRUE(first);
    EXPECT_EQ(statusOf(first), 200);
    EXPECT_EQ(first->header("X-Todo-Revision"), "1");
    EXPECT_EQ(first->header("X-Todo-Sync-Version"), "3");
    EXPECT_EQ(first->header("Content-Type"), "application/json");
    const LocalSyncDocument document = decodedDocument(*first);
    EXPECT_EQ(document.revision, 1u);
    EXPECT_EQ(document.serverDeviceID, bootstrapID());
    EXPECT_EQ(summary(document.items), (std::vector<std::string>{"1:a", "2:b", "3:c"}));
    ASSERT_TRUE(snapshot());
    EXPECT_EQ(snapshot()->document, document);
    EXPECT_EQ(snapshot()->deviceID, bootstrapID());
    EXPECT_TRUE(writtenLists.empty()) << "the computer's own edits are not reported back";

    const ino_t snapshotInode = inodeOf(LocalSyncSnapshotStore(filePath).currentPath());
    const ino_t fileInode = inodeOf(filePath);
    const std::optional<Reply> second = get();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->header("X-Todo-Revision"), "1");
    EXPECT_EQ(decodedDocument(*second), document);
    EXPECT_EQ(inodeOf(LocalSyncSnapshotStore(filePath).currentPath()), snapshotInode);
    EXPECT_EQ(inodeOf(filePath), fileInode);
}

TEST_F(LocalSyncServerTest, MacDeletionBecomesATombstoneFromTheMac)
{
    // A todo deleted on the computer after revision 1 comes back as a tombstone at revision 2.
    repository.save({item(1, "a", 10), item(2, "b", 20)});
    startServer();
    ASSERT_EQ(get()->header("X-Todo-Revision"), "1");
    repository.save({item(1, "a", 10)});
    const std::optional<Reply> reply = get();
    ASSERT_TRUE(reply);
    const LocalSyncDocument document = decodedDocument(*reply);
    EXPECT_EQ(document.revision, 2u);
    EXPECT_EQ(summary(document.items), std::vector<std::string>{"1:a"});
    ASSERT_EQ(document.tombstones.size(), 1);
    EXPECT_EQ(document.tombstones[0].id, LocalSyncFixtures::uuid(2));
    EXPECT_EQ(document.tombstones[0].deviceID, bootstrapID());
    EXPECT_EQ(snapshot()->document.revision, 2u);
}

TEST_F(LocalSyncServerTest, ChangedPushCommitsTheNextRevisionAndTellsTheOwnerOnce)
{
    // A push on the current revision with a newer edit: revision 2, saved, one callback.
    repository.save({item(1, "a", 10), item(2, "b", 20)});
    startServer();
    ASSERT_EQ(get()->header("X-Todo-Revision"), "1");
    const std::optional<Reply> reply = push(pushOf(1, {item(1, "a from phone", 50), item(2, "b", 20)}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(reply->header("X-Todo-Revision"), "2");
    EXPECT_EQ(summary(decodedDocument(*reply).items), (std::vector<std::string>{"1:a from phone", "2:b"}));
    EXPECT_EQ(summary(repository.load()), (std::vector<std::string>{"1:a from phone", "2:b"}));
    EXPECT_EQ(snapshot()->document.revision, 2u);
    ASSERT_EQ(writtenLists.size(), 1u);
    EXPECT_EQ(summary(writtenLists[0]), (std::vector<std::string>{"1:a from phone", "2:b"}));
}

TEST_F(LocalSyncServerTest, IdenticalPushWritesNothing)
{
    // Pushing back exactly what revision 1 holds changes nothing on disk.
    repository.save({item(1, "a", 10)});
    startServer();
    ASSERT_EQ(get()->header("X-Todo-Revision"), "1");
    const ino_t snapshotInode = inodeOf(LocalSyncSnapshotStore(filePath).currentPath());
    const ino_t fileInode = inodeOf(filePath);
    const std::optional<Reply> reply = push(pushOf(1, {item(1, "a", 10)}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_EQ(reply->header("X-Todo-Revision"), "1");
    EXPECT_EQ(inodeOf(LocalSyncSnapshotStore(filePath).currentPath()), snapshotInode);
    EXPECT_EQ(inodeOf(filePath), fileInode);
    EXPECT_TRUE(writtenLists.empty());
}

TEST_F(LocalSyncServerTest, RepeatedFetchIsTheSameBytesUntilAnythingChanges)
{
    // Fetches of unchanged files give byte-identical answers; an edit by
    // another writer and a push each show in the very next fetch.
    repository.save({item(1, "a", 10), item(2, "b", 20)});
    startServer();
    ASSERT_EQ(get()->header("X-Todo-Revision"), "1");
    const std::optional<Reply> first = get();
    const std::optional<Reply> second = get();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->headerLines, first->headerLines);
    EXPECT_EQ(second->body, first->body);

    repository.save({item(1, "a", 10), item(2, "b edited on the computer", 30)});
    const std::optional<Reply> edited = get();
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->header("X-Todo-Revision"), "2");
    EXPECT_EQ(summary(decodedDocument(*edited).items), (std::vector<std::string>{"1:a", "2:b edited on the computer"}));

    ASSERT_EQ(statusOf(push(pushOf(2, {item(1, "a from phone", 50)}))), 200);
    const std::optional<Reply> pushed = get();
    ASSERT_TRUE(pushed);
    EXPECT_EQ(pushed->header("X-Todo-Revision"), "3");
    EXPECT_EQ(summary(decodedDocument(*pushed).items),
              (std::vector<std::string>{"1:a from phone", "2:b edited on the computer"}));
    const std::optional<Reply> again = get();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->headerLines, pushed->headerLines);
    EXPECT_EQ(again->body, pushed->body);
}

TEST_F(LocalSyncServerTest, StalePushGetsTheCurrentDocumentAndWritesNothingOfIt)
{
    // The computer edited after revision 1; a push made on 1 gets 409 with revision 2,
    // which holds the computer's edit and none of the push.
    repository.save({item(1, "a", 10)});
    startServer();
    ASSERT_EQ(get()->header("X-Todo-Revision"), "1");
    repository.save({item(1, "a", 10), item(2, "made on the computer", 40)});
    const std::optional<Reply> reply = push(pushOf(1, {item(1, "a from phone", 50), item(3, "new on phone", 50)}));
    ASSERT_TRUE(reply);
    EXPECT_EQ(statusOf(reply), 409);
    EXPECT_EQ(reply->header("X-Todo-Revision"), "2");
    EXPECT_EQ(summary(decodedDocument(*reply).items), (std::vector<std::string>{"1:a", "2:made on the computer"}));
    EXPECT_EQ(summary(repository.load()), (std::vector<std::string>{"1:a", "2:made on the computer"}));
    EXPECT_EQ(snapshot()->document.revision, 2u);
    EXPECT_TRUE(writtenLists.empty());

    // Pushing again on revision 2 is accepted.
    const std::optional<Reply> retried = push(pushOf(2, {item(1, "a from phone", 50)}));
    EXPECT_EQ(statusOf(retried), 200);
    EXPECT_EQ(retried->header("X-Todo-Revision"), "3");
}

TEST_F(LocalSyncServerTest, VersionGateComesAfterTheToken)
{
    // Each row: a request and its status; a wrong token is 401 even without the version header.
    repository.save({item(1, "a", 10)});
    startServer();
    LocalSyncPushRequest oldPush = pushOf(0, {item(1, "a", 10)});
    oldPush.protocolVersion = 2;
    const QByteArray oldBody = LocalSyncCodec::encode(oldPush);
    struct Row {
        const char *name;
        QByteArray request;
        int status;
    } rows[] = {
        {"push of protocol 2",
         "POST /todos HTTP/1.1\r\nAuthorization: Bearer " + token.toUtf8() + "\r\nX-Todo-Sync-Version: 3\r\n"
             "Content-Length: " + QByteArray::number(oldBody.size()) + "\r\n\r\n" + oldBody,
         426},
        {"header version 2", "GET /todos HTTP/1.1\r\nAuthorization: Bearer " + token.toUtf8() + "\r\nX-Todo-Sync-Version: 2\r\n\r\n", 426},
        {"wrong token, no version", "GET /todos HTTP/1.1\r\nAuthorization: Bearer nope\r\n\r\n", 401},
        {"first of two tokens counts", "GET /todos HTTP/1.1\r\nAuthorization: Bearer nope\r\nauthorization: Bearer " + token.toUtf8() + "\r\nX-Todo-Sync-Version: 3\r\n\r\n", 401},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Reply> reply = raw(row.request);
        ASSERT_TRUE(reply);
        EXPECT_EQ(statusOf(reply), row.status);
        if (row.status == 426) {
            EXPECT_EQ(reply->body, R"({"error":"sync_protocol_upgrade_required","expectedVersion":3})");
            EXPECT_EQ(reply->header("X-Todo-Sync-Version"), "3");
        }
    }
    EXPECT_FALSE(snapshot()) << "refused requests never reach the storage";
}

TEST_F(LocalSyncServerTest, MissingTodoFileWithASnapshotFailsUntilRepaired)
{
    // The todo file vanished after revision 1: every sync request is 500, each with one line naming the cause, until it is back.
    repository.save({item(1, "a", 10)});
    startServer();
    ASSERT_EQ(get()->header("X-Todo-Revision"), "1");
    ASSERT_TRUE(QFile::remove(filePath));
    EXPECT_EQ(statusOf(get()), 500);
    EXPECT_EQ(statusOf(push(pushOf(1, {item(2, "b", 20)}))), 500);
    EXPECT_EQ(statusOf(get()), 500);
    EXPECT_EQ(diagnostics.lines(),
              QStringList(3, QStringLiteral("LocalSyncServer: missingDatabaseWithExistingSnapshot (answered 500)")));
    EXPECT_FALSE(QFile::exists(filePath)) << "never recreated from the snapshot";
    repository.save({item(1, "a", 10)});
    const std::optional<Reply> repaired = get();
    EXPECT_EQ(statusOf(repaired), 200);
    EXPECT_EQ(repaired->header("X-Todo-Revision"), "1");
}

// ---- Pairing ----

class LocalSyncPairingTest : public LocalSyncServerTest
{
protected:
    struct Offer {
        QByteArray nonce;
        QByteArray pin; // as the phone computes it from the handshake
    };

    // The phone's first step: read the pin from TLS and fetch the nonce.
    std::optional<Offer> pairInfo(const Route &route = {})
    {
        return whileServing([&] { return pairInfoNow(route); });
    }
    // The same on a thread of the test's own, while the event loop runs.
    std::optional<Offer> pairInfoNow(const Route &route = {})
    {
        {
            std::unique_ptr<Connection> connection = Connection::open(port, {}, route);
            if (!connection)
                return std::nullopt;
            const QByteArray pin = LocalSyncSecurity::certificatePin(connection->peerCertificateDER());
            connection->write("GET /pair-info HTTP/1.1\r\n\r\n");
            const std::optional<Reply> reply = Reply::parse(connection->readAll());
            if (statusOf(reply) != 200)
                return std::nullopt;
            const QJsonObject object = QJsonDocument::fromJson(reply->body).object();
            return Offer{QByteArray::fromBase64(object.value("nonce").toString().toLatin1()), pin};
        }
    }

    static QByteArray pairRequest(const QByteArray &nonce, const QString &name, const QByteArray &proof)
    {
        const QByteArray body = QJsonDocument(QJsonObject{{"nonce", QString::fromLatin1(nonce.toBase64())},
                                                          {"deviceName", name},
                                                          {"clientProof", QString::fromLatin1(proof.toBase64())}})
                                    .toJson(QJsonDocument::Compact);
        return "POST /pair HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    std::optional<Reply> sendPair(const QByteArray &nonce, const QString &name, const QByteArray &proof)
    {
        return raw(pairRequest(nonce, name, proof));
    }

    // A phone's proof sent from `route`, sent again after the pause each
    // 503 asks for, as a phone does (at most five times).
    std::optional<Reply> sendProofNow(const QByteArray &request, const Route &route)
    {
        std::optional<Reply> reply = exchange(port, request, route);
        for (int retry = 0; retry < 5 && statusOf(reply) == 503; ++retry) {
            std::this_thread::sleep_for(std::chrono::seconds(reply->header("Retry-After").toInt()));
            reply = exchange(port, request, route);
        }
        return reply;
    }

    // A whole pairing by a phone that typed the window's code, from
    // `route`, on the caller's thread while the event loop runs: whether it
    // got the token.
    bool phonePairsNow(const QString &code, const Route &route)
    {
        const std::optional<Offer> offer = pairInfoNow(route);
        if (!offer)
            return false;
        const QByteArray proof = LocalSyncSecurity::clientProof(keyFor(code, *offer), offer->nonce, offer->pin, deviceName);
        return tokenIn(sendProofNow(pairRequest(offer->nonce, deviceName, proof), route));
    }

    static bool tokenIn(const std::optional<Reply> &reply)
    {
        return statusOf(reply) == 200 && QJsonDocument::fromJson(reply->body).object().value("token").toString() == token;
    }

    QByteArray keyFor(const QString &code, const Offer &offer)
    {
        return *LocalSyncSecurity::derivePairingKey(code, offer.nonce, offer.pin);
    }

    // A proof from a key that is not the code's: what a wrong code gives.
    QByteArray wrongProof(const Offer &offer)
    {
        return LocalSyncSecurity::clientProof(QByteArray(32, '\x33'), offer.nonce, offer.pin, deviceName);
    }
};

TEST_F(LocalSyncPairingTest, PhonePairsOnceAndChecksTheServersProof)
{
    // The handshake of a phone that typed the code: token and a server proof it can verify.
    startServer();
    const std::optional<MobileSyncPairingCode> code = credentials->beginPairing();
    ASSERT_TRUE(code);
    const std::optional<Offer> offer = pairInfo();
    ASSERT_TRUE(offer);
    EXPECT_EQ(offer->pin, testIdentity().certificatePin);
    const QByteArray key = keyFor(code->value, *offer);
    const QByteArray proof = LocalSyncSecurity::clientProof(key, offer->nonce, offer->pin, deviceName);

    const std::optional<Reply> reply = sendPair(offer->nonce, deviceName, proof);
    ASSERT_TRUE(reply);
    ASSERT_EQ(statusOf(reply), 200);
    EXPECT_EQ(reply->header("Content-Type"), "application/json");
    const QJsonObject object = QJsonDocument::fromJson(reply->body).object();
    EXPECT_EQ(object.value("token").toString(), token);
    EXPECT_EQ(object.value("protocolVersion").toInt(), 3);
    EXPECT_EQ(QByteArray::fromBase64(object.value("serverProof").toString().toLatin1()),
              LocalSyncSecurity::serverProof(key, offer->nonce, offer->pin, deviceName, proof, token));
    {
        const std::lock_guard lock(pairedMutex);
        EXPECT_EQ(pairedNames, std::vector<QString>{deviceName});
    }

    // The code is single-use: the window is gone and the same proof is refused.
    EXPECT_FALSE(pairInfo());
    EXPECT_EQ(statusOf(sendPair(offer->nonce, deviceName, proof)), 401);
    // The token now opens /todos.
    EXPECT_EQ(statusOf(get()), 200);
}

TEST_F(LocalSyncPairingTest, FiveWrongCodesBlockTheRightOneForAMinute)
{
    // Five wrong proofs: the right one is refused for 60 s, then accepted.
    startServer();
    const std::optional<MobileSyncPairingCode> code = credentials->beginPairing();
    const std::optional<Offer> offer = pairInfo();
    ASSERT_TRUE(code && offer);
    for (int attempt = 0; attempt < 5; ++attempt)
        EXPECT_EQ(statusOf(sendPair(offer->nonce, deviceName, wrongProof(*offer))), 401);
    const QByteArray proof = LocalSyncSecurity::clientProof(keyFor(code->value, *offer), offer->nonce, offer->pin,
                                                            deviceName);
    EXPECT_EQ(statusOf(sendPair(offer->nonce, deviceName, proof)), 401);
    EXPECT_FALSE(pairInfo()) << "the nonce is withheld while blocked";
    now = now + 59;
    EXPECT_EQ(statusOf(sendPair(offer->nonce, deviceName, proof)), 401);
    now = now + 2;
    EXPECT_EQ(statusOf(sendPair(offer->nonce, deviceName, proof)), 200);
}

TEST_F(LocalSyncPairingTest, NameWithATrailingSpaceIsRefusedWithoutCounting)
{
    // A device name that is not normalised: 401, no failed attempt, the right request still pairs.
    startServer();
    const std::optional<MobileSyncPairingCode> code = credentials->beginPairing();
    const std::optional<Offer> offer = pairInfo();
    ASSERT_TRUE(code && offer);
    const QByteArray key = keyFor(code->value, *offer);
    const QString spaced = deviceName + u' ';
    const QByteArray spacedProof = LocalSyncSecurity::clientProof(key, offer->nonce, offer->pin, spaced);
    EXPECT_EQ(statusOf(sendPair(offer->nonce, spaced, spacedProof)), 401);
    EXPECT_EQ(credentials->failedPairingAttempts(QStringLiteral("127.0.0.1")), 0);
    const QByteArray proof = LocalSyncSecurity::clientProof(key, offer->nonce, offer->pin, deviceName);
    EXPECT_EQ(statusOf(sendPair(offer->nonce, deviceName, proof)), 200);
}

TEST_F(LocalSyncPairingTest, FloodOfPairingAttemptsIsRefusedBeyondAShortQueue)
{
    // One attempt is held inside its check (the credentials' clock waits);
    // of twenty more, seven wait behind it and thirteen are refused for load
    // at once: 503 with Retry-After, not 401 (which a phone takes for a wrong
    // code). When it goes on, the waiting ones are answered too.
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> hold = false;
    std::atomic<int> heldChecks = 0;
    credentials = std::make_shared<MobileSyncCredentials>(token, testIdentity().certificatePin, [&] {
        if (hold) {
            ++heldChecks;
            released.wait();
        }
        return now.load();
    });
    startServer();
    ASSERT_TRUE(credentials->beginPairing());
    const std::optional<Offer> offer = pairInfo();
    ASSERT_TRUE(offer);
    // Another nonce: refused before any key is derived, so only the queue
    // decides how long an attempt waits.
    const QByteArray request = pairRequest(QByteArray(32, '\x44'), deviceName, wrongProof(*offer));
    const auto attempt = [&] {
        std::unique_ptr<Connection> connection = Connection::open(port);
        if (!connection)
            return 0;
        connection->write(request);
        const std::optional<Reply> reply = Reply::parse(connection->readAll());
        return statusOf(reply) == 503 && reply->header("Retry-After") != "1" ? -503 : statusOf(reply);
    };
    const auto waitFor = [](const std::function<bool()> &condition) {
        for (int i = 0; i < 1000 && !condition(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return condition();
    };
    hold = true;
    whileServing([&] {
        std::future<int> held = std::async(std::launch::async, attempt);
        EXPECT_TRUE(waitFor([&] { return heldChecks == 1; }));
        std::vector<std::future<int>> flood;
        for (int i = 0; i < 20; ++i)
            flood.push_back(std::async(std::launch::async, attempt));
        const auto answered = [&] {
            return std::count_if(flood.begin(), flood.end(), [](const std::future<int> &reply) {
                return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            });
        };
        EXPECT_TRUE(waitFor([&] { return answered() == 13; }));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(answered(), 13) << "seven attempts wait for the held one";
        EXPECT_EQ(heldChecks, 1);
        hold = false;
        release.set_value();
        EXPECT_EQ(held.get(), 401);
        std::map<int, int> statuses;
        for (std::future<int> &reply : flood)
            ++statuses[reply.get()];
        EXPECT_EQ(statuses, (std::map<int, int>{{401, 7}, {503, 13}}));
        return true;
    });
}

// ---- Pairing under floods ----

// The phone of these tests: another host on the network than the floods.
const Route phone{.server = "127.0.0.1", .source = "127.0.0.2"};

TEST_F(LocalSyncPairingTest, PhonePairsThroughConnectionChurnFromAnotherHost)
{
    // One host (127.0.0.1) opens connections as fast as it can and drops
    // each soon after, keeping the slots for unauthenticated connections
    // full. A phone on 127.0.0.2 pairs every time: a flood sheds its own
    // connections, and the connection whose proof was accepted is kept
    // until its token is sent.
    startServer({.maximumConnections = 256, .maximumUnauthenticatedConnections = 16});
    constexpr int pairings = 2;
    std::atomic<bool> churning = true;
    std::atomic<long> connects = 0;
    const auto churn = [&] {
        std::vector<int> open;
        sockaddr_in server{};
        server.sin_family = AF_INET;
        server.sin_port = htons(port);
        server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        while (churning) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(fd, reinterpret_cast<const sockaddr *>(&server), sizeof server) == 0)
                ++connects;
            open.push_back(fd);
            if (open.size() > 100) {
                ::close(open.front());
                open.erase(open.begin());
            }
        }
        for (const int fd : open)
            ::close(fd);
    };
    int paired = 0;
    double seconds = 0;
    whileServing([&] {
        std::thread flood(churn);
        const auto start = std::chrono::steady_clock::now();
        for (int attempt = 0; attempt < pairings; ++attempt) {
            const std::optional<MobileSyncPairingCode> code = credentials->beginPairing();
            if (code && phonePairsNow(code->value, phone))
                ++paired;
        }
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        churning = false;
        flood.join();
        return true;
    });
    EXPECT_EQ(paired, pairings);
    RecordProperty("connectsPerSecond", static_cast<int>(double(connects) / seconds));
    std::printf("churn: %ld connects in %.2f s (%.0f/s); the phone paired %d of %d times\n", connects.load(), seconds,
                double(connects) / seconds, paired, pairings);
}

TEST_F(LocalSyncPairingTest, PhonePairsWhileWrongProofsComeFromRotatingAddresses)
{
    // Wrong proofs with the window's nonce arrive 40 a second, each from the
    // next of many loopback addresses, more than one key derivation a time
    // could keep up with. The phone's proof is checked at once all the same
    // (the window's key is derived once), so it pairs; the guessers get 401,
    // or 503 while the first key is derived (as the phone may, which then
    // tries again as Retry-After says).
    startServer();
    const std::optional<MobileSyncPairingCode> code = credentials->beginPairing();
    ASSERT_TRUE(code);
    const std::optional<Offer> offer = pairInfo(phone);
    ASSERT_TRUE(offer);
    const QByteArray proof = LocalSyncSecurity::clientProof(keyFor(code->value, *offer), offer->nonce, offer->pin,
                                                            deviceName);
    const QByteArray guess = pairRequest(offer->nonce, deviceName, wrongProof(*offer));
    std::map<int, int> guessStatuses;
    const std::optional<Reply> reply = whileServing([&] {
        std::atomic<bool> guessing = true;
        std::vector<std::future<int>> guesses;
        std::thread flood([&] {
            for (int address = 0; guessing; ++address) {
                const Route from{.server = "127.0.0.1",
                                 .source = QStringLiteral("127.0.%1.%2").arg(10 + address / 250).arg(1 + address % 250).toStdString()};
                guesses.push_back(std::async(std::launch::async, [&, from] { return statusOf(exchange(port, guess, from)); }));
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        });
        // Long enough for a queue of derivations to have filled.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        std::optional<Reply> answer = sendProofNow(pairRequest(offer->nonce, deviceName, proof), phone);
        guessing = false;
        flood.join();
        for (std::future<int> &status : guesses)
            ++guessStatuses[status.get()];
        return answer;
    });
    EXPECT_TRUE(tokenIn(reply)) << "status " << statusOf(reply);
    int guesses = 0;
    for (const auto &[status, count] : guessStatuses) {
        EXPECT_TRUE(status == 401 || status == 503) << status;
        guesses += count;
    }
    std::printf("%d wrong proofs from rotating addresses meanwhile (%d answered 503); the phone got %d\n", guesses,
                guessStatuses[503], statusOf(reply));
}

TEST_F(LocalSyncPairingTest, FullTableOfBlockedAddressesLeavesRoomForThePhone)
{
    // More addresses than the table tracks each send five cheap proofs (a
    // stale nonce) and are blocked; a phone on yet another address pairs.
    credentials = std::make_shared<MobileSyncCredentials>(token, testIdentity().certificatePin,
                                                          [this] { return now.load(); },
                                                          LocalSyncSecurity::systemRandomSource(),
                                                          MobileSyncCredentials::defaultMaximumWrongProofsPerWindow, 16);
    startServer();
    const std::optional<MobileSyncPairingCode> code = credentials->beginPairing();
    const std::optional<Offer> offer = pairInfo(phone);
    ASSERT_TRUE(code && offer);
    const QByteArray stale = pairRequest(QByteArray(32, '\x44'), deviceName, wrongProof(*offer));
    whileServing([&] {
        for (int address = 1; address <= 20; ++address) {
            const Route from{"127.0.0.1", QStringLiteral("127.0.20.%1").arg(address).toStdString()};
            for (int attempt = 0; attempt < 5; ++attempt)
                EXPECT_EQ(statusOf(exchange(port, stale, from)), 401);
        }
        return true;
    });
    ASSERT_TRUE(credentials->blockedUntil(QStringLiteral("127.0.20.20")));
    EXPECT_TRUE(whileServing([&] { return phonePairsNow(code->value, phone); }));
}

TEST_F(LocalSyncPairingTest, GuessingDeviceOfTheSameIPv6NetworkBlocksOnlyItselfInAPrivateNetwork)
{
    // Inside a private network namespace (run-in-private-ipv6-network.sh
    // gives loopback three addresses of one /64, as a home network's devices
    // have): five wrong proofs from one device block it, and a phone with
    // another address of the same /64 pairs.
    if (qEnvironmentVariable("ZEDAZUR_PRIVATE_IPV6_NETWORK") != QStringLiteral("1"))
        GTEST_SKIP() << "needs the private network of run-in-private-ipv6-network.sh";
    startServer({.bindAddress = QStringLiteral("fd00:7a::1")});
    const Route other{.server = "fd00:7a::1", .source = "fd00:7a::a"};
    const Route sameNetworkPhone{.server = "fd00:7a::1", .source = "fd00:7a::b"};
    const std::optional<MobileSyncPairingCode> code = credentials->beginPairing();
    const std::optional<Offer> offer = pairInfo(other);
    ASSERT_TRUE(code && offer);
    const QByteArray guess = pairRequest(offer->nonce, deviceName, wrongProof(*offer));
    whileServing([&] {
        for (int attempt = 0; attempt < 5; ++attempt)
            EXPECT_EQ(statusOf(exchange(port, guess, other)), 401);
        EXPECT_FALSE(pairInfoNow(other)) << "the guessing device is blocked";
        return true;
    });
    EXPECT_TRUE(whileServing([&] { return phonePairsNow(code->value, sameNetworkPhone); }));
}

} // namespace
