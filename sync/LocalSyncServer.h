#pragma once

#include "Clock.h"
#include "DiagnosticSink.h"
#include "LocalSyncLimits.h"
#include "LocalSyncTLSIdentity.h"
#include "TodoItem.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class MobileSyncCredentials;

// Where the sync server listens and how long it waits for a peer.
struct LocalSyncServerOptions {
    // A numeric IPv4 or IPv6 address; empty means every interface.
    QString bindAddress;
    // 0 lets the system choose (see LocalSyncServer::listeningPort()).
    quint16 port = 4567;
    std::chrono::milliseconds handshakeTimeout{10000};
    // Reading the request; then the longest a body with the token, or the
    // answer, may make no progress.
    std::chrono::milliseconds requestTimeout{30000};
    // How long a request keeps trying while other writers keep changing the
    // todo file before it is answered 503 (the storage step's own bound).
    std::chrono::milliseconds busyFileTimeout{10000};
    // Open connections, and among them those whose request has not yet
    // shown the token; both also stay well below the open-file limit.
    // The largest body of a sync request carrying the token.
    qint64 maximumPushBodyBytes = LocalSyncLimits::maximumPushBodyBytes;
    int maximumConnections = 1024;
    int maximumUnauthenticatedConnections = 256;
    // Threads serving connections; pairing attempts have one more of their own.
    int workerThreads = 2;
};

// The computer's end of phone sync: HTTPS (HTTP/1.1 over TLS 1.3 only, ALPN
// "zezazod-sync/3", no session tickets or resumption) answering one request
// per connection, then closing it. Routes and storage: LocalSyncEndpoints
// and LocalSyncStorage.
//
// Threads: construct, start, stop and destroy on the main thread, the
// thread of the running Qt event loop. Connections run on a small pool of
// worker threads owned by the server (pairing proofs on one more thread,
// one at a time, at most 8 waiting or being checked: more
// are answered 503 with Retry-After at once and not counted as failures;
// only a window's first proof derives its key); a
// fetch of files unchanged since the last one is answered on the pool with
// the body already encoded (LocalSyncStorage); every other todo-file and
// snapshot step is posted to the main thread's event loop and runs there
// under the storage lock, and the response is written back on the pool. Destroying the server
// stops the pool and drops every open connection and any storage work
// still queued for them; it must not be destroyed from inside one of its
// own callbacks.
//
// Per connection: the TLS handshake must finish within handshakeTimeout and
// reading the request within requestTimeout, else the connection is dropped;
// a request with the token may take longer to bring its body as long as no
// requestTimeout passes without a byte. Once a request is read it is always
// answered: the storage step has its own bound (a todo file that other
// writers keep changing, or another program keeps locked, is tried again
// with growing pauses for busyFileTimeout, then answered 503 with
// Retry-After and one diagnostic line; the main thread never waits for the
// lock), so a committed push is never left unanswered. Writing the answer
// is bounded by idleness: the client is dropped once it took nothing for a
// requestTimeout (one to two of them), however long the whole takes. Heads
// are limited to 16384 bytes; bodies to 4096 bytes on "/pair", to what a
// whole list needs for a sync request carrying the token, and to 64 KiB
// otherwise (LocalSyncLimits).
// After a 413 the rest of the body is read and discarded (with the token all
// of it while it keeps coming, else up to a bound), so that the client sees
// the status.
//
// Connections: at most maximumConnections at once, of which at most
// maximumUnauthenticatedConnections have neither shown the token nor had a
// request taken into service (a pairing proof being checked); when either
// is full, the oldest such connection of the client address that holds the
// most of them is dropped for the new one, so a flood from one host pushes
// out its own connections, not a phone's. start() raises the process's soft limit on open files to its hard
// limit, and both caps stay below what that limit leaves.
class LocalSyncServer
{
public:
    // Called on the main thread with the list a phone's push has just
    // written to the todo file, before the response is sent.
    using TodosWrittenHandler = std::function<void(const QList<TodoItem> &items)>;
    // Called on a worker thread with the device name of an accepted pairing,
    // before the response is sent: marshal to the main thread yourself.
    using DevicePairedHandler = std::function<void(const QString &deviceName)>;

    using Options = LocalSyncServerOptions;

    // Keeps the arguments; does not listen yet. `filePath` is the todo file;
    // the credentials are shared with their owner, who may change the token
    // and pairing window at any time. The device identifier the computer
    // uses before any snapshot exists comes from the identity's pin. Either
    // handler may be empty. The clock stamps the computer's own deletions;
    // the server's lines (below, and a request answered 500 with its cause)
    // go to `diagnostics`, from any thread.
    LocalSyncServer(QString filePath, std::shared_ptr<MobileSyncCredentials> credentials,
                    LocalSyncTLSIdentity tlsIdentity, TodosWrittenHandler onTodosWritten,
                    DevicePairedHandler onDevicePaired, Options options = Options(), Clock clock = InstantClock::now,
                    DiagnosticSink diagnostics = writeStandardErrorLine);
    ~LocalSyncServer();
    LocalSyncServer(const LocalSyncServer &) = delete;
    LocalSyncServer &operator=(const LocalSyncServer &) = delete;

    // (Re)starts listening with a fresh listener. When the identity cannot be
    // used for TLS it writes "LocalSyncServer: TLS identity wrapping failed";
    // when the address cannot be bound, or the listener fails later, it
    // writes "LocalSyncServer: listener failed " and the error, one
    // diagnostic line each, and the server is left not listening.
    // While listening on every interface or on an address other than
    // loopback, the service is advertised by DNS-SD (LocalSyncServiceAdvertiser)
    // with the bound port and the hexadecimal pin.
    void start();
    // Stops accepting connections and withdraws the advertisement. Requests
    // already being served finish.
    void stop();

    bool isListening() const;
    // The bound port while listening (useful with port 0), else 0.
    quint16 listeningPort() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
