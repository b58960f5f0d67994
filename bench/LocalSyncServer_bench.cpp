// The sync server under load: authorised GET /todos of a 10,000-todo file
// from 8 concurrent clients, one request per TLS 1.3 connection (requests/s),
// and the latency of GET /todos while pairing attempts derive their keys.
//
// Environment (used by bench/sync-server-bench.sh to run the same client
// against nginx in the same run):
//   SYNC_BENCH_TODOS        todos in the served file (default 10,000)
//   SYNC_BENCH_TARGET_PORT  measure a server already listening on 127.0.0.1
//                           at this port instead of starting ours
//   SYNC_BENCH_ALPN         protocol the client offers (default ours)
//   SYNC_BENCH_BODY_OUT     write the body our server answers to this file
//   SYNC_BENCH_SERVE_SECONDS with BM_ServeForAnotherClient: keep our server
//                           up this long for another load client (wrk),
//   SYNC_BENCH_PORT_OUT     having written its port to this file
#include "FileTodoRepository.h"
#include "LocalSyncCertificateBuilder.h"
#include "LocalSyncSecurity.h"
#include "LocalSyncServer.h"
#include "LocalSyncStorage.h"
#include "LocalSyncTestClient.h"
#include "MobileSyncCredentials.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

const QString token = QStringLiteral("YmVuY2htYXJrIHRva2VuIGZvciB0aGUgc3luYyBzZXJ2ZXI=");
constexpr int concurrentClients = 8;

QByteArray environment(const char *name)
{
    return qgetenv(name);
}

// ---- A minimal blocking TLS 1.3 client ----

class Client
{
public:
    Client()
    {
        m_context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_min_proto_version(m_context, TLS1_3_VERSION);
        SSL_CTX_set_max_proto_version(m_context, TLS1_3_VERSION);
        // Every request pays a full handshake, like a phone's first contact.
        SSL_CTX_set_session_cache_mode(m_context, SSL_SESS_CACHE_OFF);
        SSL_CTX_set_options(m_context, SSL_OP_NO_TICKET);
        SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);
        QByteArray alpn = environment("SYNC_BENCH_ALPN");
        if (alpn.isEmpty())
            alpn = QByteArray(LocalSyncSecurity::tlsApplicationProtocol.data(),
                              qsizetype(LocalSyncSecurity::tlsApplicationProtocol.size()));
        const QByteArray wire = char(alpn.size()) + alpn;
        SSL_CTX_set_alpn_protos(m_context, reinterpret_cast<const unsigned char *>(wire.constData()),
                                unsigned(wire.size()));
    }
    ~Client() { SSL_CTX_free(m_context); }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    // One connection, one request, everything until the server closes.
    // Returns the status code, 0 when the exchange failed.
    int exchange(quint16 port, const QByteArray &request, QByteArray *body = nullptr)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int status = 0;
        SSL *ssl = SSL_new(m_context);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0) {
            SSL_set_fd(ssl, fd);
            if (SSL_connect(ssl) == 1 && SSL_write(ssl, request.constData(), int(request.size())) == request.size())
                status = readResponse(ssl, body);
        }
        SSL_free(ssl);
        ::close(fd);
        ERR_clear_error();
        return status;
    }

private:
    // Reads straight into one buffer kept for the next exchange and looks
    // only at the head, so that the client costs as little as it can beside
    // the server it loads.
    int readResponse(SSL *ssl, QByteArray *body)
    {
        qsizetype filled = 0;
        for (;;) {
            if (m_received.size() - filled < (1 << 15))
                m_received.resize(std::max<qsizetype>(1 << 16, m_received.size() * 2));
            const int count = SSL_read(ssl, m_received.data() + filled, int(m_received.size() - filled));
            if (count <= 0)
                break;
            filled += count;
        }
        const QByteArrayView received(m_received.constData(), filled);
        const qsizetype headEnd = received.indexOf("\r\n\r\n");
        if (!received.startsWith("HTTP/1.1 ") || headEnd < 0)
            return 0;
        const QByteArray head = received.first(headEnd + 2).toByteArray().toLower();
        const qsizetype lengthAt = head.indexOf("\r\ncontent-length:");
        const qsizetype declared =
            lengthAt < 0 ? -1 : head.mid(lengthAt + 17, head.indexOf("\r\n", lengthAt + 2) - lengthAt - 17).trimmed().toLongLong();
        if (declared != filled - headEnd - 4)
            return 0; // a truncated answer does not count
        if (body)
            *body = received.sliced(headEnd + 4).toByteArray();
        return received.sliced(9, 3).toByteArray().toInt();
    }

    QByteArray m_received;
    SSL_CTX *m_context;
};

QByteArray getTodosRequest()
{
    return "GET /todos HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toUtf8()
           + "\r\nX-Todo-Sync-Version: 3\r\nConnection: close\r\n\r\n";
}

// ---- Our server with a realistic todo file ----

int todoCount()
{
    const QByteArray count = environment("SYNC_BENCH_TODOS");
    return count.isEmpty() ? 10000 : count.toInt();
}

TodoItem todo(int index)
{
    TodoItem::Fields fields;
    fields.id = QUuid::createUuidV5(QUuid(), QString::number(index));
    fields.title = QStringLiteral("할 일 %1: 장보기와 서류 정리").arg(index);
    fields.createdAt = 700000000 + index;
    fields.updatedAt = 750000000 + index;
    fields.scheduledDate = QStringLiteral("2026-03-%1").arg(1 + index % 28, 2, 10, QLatin1Char('0'));
    fields.startMinute = 540 + index % 600;
    fields.project = QStringLiteral("집안일");
    fields.notes = QStringLiteral("세제와 우유 사기, 영수증 챙기기");
    fields.isCompleted = index % 5 == 0;
    return TodoItem(std::move(fields));
}

LocalSyncTLSIdentity makeIdentity()
{
    std::shared_ptr<EVP_PKEY> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    const Instant now = InstantClock::now();
    const QByteArray certificate = LocalSyncSecurity::makeSelfSignedServerCertificate(
        key.get(), QByteArray::fromHex("01"), now - 86400, now + 86400 * 30, QStringLiteral("Zezazod Local Sync"));
    return {key, certificate, LocalSyncSecurity::certificatePin(certificate)};
}

struct Fixture {
    Fixture()
    {
        LocalSyncTestClient::ensureCoreApplication();
        QList<TodoItem> items;
        for (int i = 0, count = todoCount(); i < count; ++i)
            items.append(todo(i));
        FileTodoRepository(filePath).save(items);
        credentials = std::make_shared<MobileSyncCredentials>(token, identity.certificatePin);
        LocalSyncServerOptions options;
        options.bindAddress = QStringLiteral("127.0.0.1");
        options.port = 0;
        server = std::make_unique<LocalSyncServer>(filePath, credentials, identity, nullptr, nullptr, options);
        server->start();
        if (!server->isListening())
            throw std::runtime_error("the sync server did not start");
        // The first fetch commits revision 1; the second reads that back and
        // keeps its answer, which the fetches measured then reuse. (The first
        // fetch after any change decodes, merges and encodes again: about
        // 0.3 s at 10,000 todos on a busy 2-core machine.)
        QByteArray body;
        int status = 0;
        for (int fetch = 0; fetch < 2; ++fetch) {
            LocalSyncTestClient::runEventLoopUntilDone(
                [&] { status = Client().exchange(server->listeningPort(), getTodosRequest(), &body); });
            if (status != 200)
                throw std::runtime_error("the first fetches failed");
        }
        if (const QByteArray out = environment("SYNC_BENCH_BODY_OUT"); !out.isEmpty()) {
            QFile file(QString::fromLocal8Bit(out));
            if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size())
                throw std::runtime_error("cannot write the body");
        }
    }

    QTemporaryDir folder;
    const QString filePath = folder.filePath(QStringLiteral("todos.json"));
    const LocalSyncTLSIdentity identity = makeIdentity();
    std::shared_ptr<MobileSyncCredentials> credentials;
    std::unique_ptr<LocalSyncServer> server;
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

quint16 targetPort()
{
    const QByteArray external = environment("SYNC_BENCH_TARGET_PORT");
    return external.isEmpty() ? fixture().server->listeningPort() : quint16(external.toUInt());
}

void BM_GetTodosConcurrent(benchmark::State &state)
{
    const quint16 port = targetPort();
    const QByteArray request = getTodosRequest();
    const int requestsPerClient = int(state.range(0));
    std::atomic<int> failures = 0;
    for (auto _ : state) {
        LocalSyncTestClient::runEventLoopUntilDone([&] {
            std::vector<std::thread> clients;
            for (int c = 0; c < concurrentClients; ++c) {
                clients.emplace_back([&] {
                    Client client;
                    for (int r = 0; r < requestsPerClient; ++r) {
                        if (client.exchange(port, request) != 200)
                            ++failures;
                    }
                });
            }
            for (std::thread &client : clients)
                client.join();
        });
    }
    state.SetItemsProcessed(state.iterations() * concurrentClients * requestsPerClient);
    state.counters["failures"] = failures.load();
    state.counters["clients"] = concurrentClients;
}
BENCHMARK(BM_GetTodosConcurrent)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3);

// The storage part of one GET /todos: check the committed todo file and
// snapshot and answer with their document.
void BM_FetchTodosStorageStep(benchmark::State &state)
{
    Fixture &f = fixture();
    LocalSyncStorage storage(f.filePath, LocalSyncStorage::bootstrapDeviceID(f.identity.certificatePin), nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(storage.fetchTodos());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FetchTodosStorageStep)->Unit(benchmark::kMicrosecond);

// Not a measurement: keeps our server listening for another load client.
void BM_ServeForAnotherClient(benchmark::State &state)
{
    const int seconds = environment("SYNC_BENCH_SERVE_SECONDS").toInt();
    QFile portFile(QString::fromLocal8Bit(environment("SYNC_BENCH_PORT_OUT")));
    const QByteArray port = QByteArray::number(fixture().server->listeningPort());
    if (seconds <= 0 || !portFile.open(QIODevice::WriteOnly) || portFile.write(port) != port.size())
        return state.SkipWithError("set SYNC_BENCH_SERVE_SECONDS and SYNC_BENCH_PORT_OUT");
    portFile.close();
    for (auto _ : state)
        LocalSyncTestClient::runEventLoopUntilDone([&] { std::this_thread::sleep_for(std::chrono::seconds(seconds)); });
}
BENCHMARK(BM_ServeForAnotherClient)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Sequential GET /todos from one client for 5 s, with or without another
// client pairing meanwhile: each attempt opens a fresh window and sends a
// wrong proof, so our server derives a key (one PBKDF2) every time. Reports
// the fetch latencies.
void measureFetchLatency(benchmark::State &state, quint16 port, bool whilePairing)
{
    const QByteArray request = getTodosRequest();
    std::vector<double> latencies;
    std::atomic<int> pairingAttempts = 0;
    std::atomic<int> failures = 0;
    for (auto _ : state) {
        LocalSyncTestClient::runEventLoopUntilDone([&] {
            std::atomic<bool> done = false;
            std::thread pairing([&] {
                Client client;
                while (whilePairing && !done) {
                    fixture().credentials->beginPairing();
                    QByteArray info;
                    if (client.exchange(port, "GET /pair-info HTTP/1.1\r\n\r\n", &info) != 200)
                        continue;
                    const QString nonce = QJsonDocument::fromJson(info).object().value("nonce").toString();
                    const QByteArray body = QJsonDocument(QJsonObject{{"nonce", nonce},
                                                                      {"deviceName", "Bench Phone"},
                                                                      {"clientProof", QString(QByteArray(32, 'x').toBase64())}})
                                                .toJson(QJsonDocument::Compact);
                    client.exchange(port, "POST /pair HTTP/1.1\r\nContent-Length: " + QByteArray::number(body.size())
                                              + "\r\n\r\n" + body);
                    ++pairingAttempts;
                }
            });
            Client client;
            const auto end = SteadyClock::now() + std::chrono::seconds(5);
            while (SteadyClock::now() < end) {
                const auto start = SteadyClock::now();
                if (client.exchange(port, request) != 200)
                    ++failures;
                latencies.push_back(std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count());
            }
            done = true;
            pairing.join();
        });
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["fetches"] = double(latencies.size());
    state.counters["pairing_attempts"] = pairingAttempts.load();
    state.counters["failures"] = failures.load();
    state.counters["p50_ms"] = latencies[latencies.size() / 2];
    state.counters["p99_ms"] = latencies[latencies.size() * 99 / 100];
    state.counters["max_ms"] = latencies.back();
}

void BM_GetTodosLatencyWhilePairing(benchmark::State &state)
{
    measureFetchLatency(state, fixture().server->listeningPort(), true);
}
BENCHMARK(BM_GetTodosLatencyWhilePairing)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The same without pairing, against our server or SYNC_BENCH_TARGET_PORT:
// what the machine itself adds to a fetch at that moment.
void BM_GetTodosLatency(benchmark::State &state)
{
    measureFetchLatency(state, targetPort(), false);
}
BENCHMARK(BM_GetTodosLatency)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
