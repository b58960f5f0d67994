#include "LocalSyncServer.h"

#include "LocalSyncApplicationProtocol.h"
#include "LocalSyncEndpoints.h"
#include "LocalSyncLimits.h"
#include "LocalSyncRequestReader.h"
#include "LocalSyncSecurity.h"
#include "LocalSyncServiceAdvertiser.h"
#include "LocalSyncStorage.h"
#include "LocalSyncStorageError.h"
#include "MobileSyncCredentials.h"
#include "TodoFileBusyError.h"

#include <QCoreApplication>
#include <QObject>
#include <QTimer>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <future>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Socket = asio::ip::tcp::socket;

// Pairing attempts waiting for their check; beyond that a flood is refused
// at once (503), so it queues neither memory nor connections. A check takes
// microseconds once the window's key is derived (MobileSyncCredentials), so
// only the first derivation lets a queue form.
constexpr int maximumPendingPairings = 8;
// What a 503 for pairing load asks the phone to wait.
constexpr int pairingRetryAfterSeconds = 1;
using TLSStream = asio::ssl::stream<Socket>;

// A client that offers ALPN must offer ours (else the handshake ends with
// the no_application_protocol alert, as RFC 7301 asks); one that offers none
// is served, as any TLS stack with a server-side ALPN list does.
int selectApplicationProtocol(SSL *, const unsigned char **out, unsigned char *outLength, const unsigned char *in,
                              unsigned int inLength, void *)
{
    const std::string &ours = LocalSyncApplicationProtocol::wire();
    unsigned char *selected = nullptr;
    if (SSL_select_next_proto(&selected, outLength, reinterpret_cast<const unsigned char *>(ours.data()),
                              static_cast<unsigned int>(ours.size()), in, inLength)
        != OPENSSL_NPN_NEGOTIATED)
        return SSL_TLSEXT_ERR_ALERT_FATAL;
    *out = selected;
    return SSL_TLSEXT_ERR_OK;
}

// TLS 1.3 only, the identity's key and certificate, no tickets and no
// session cache (so no resumption). Null when the identity is unusable.
std::shared_ptr<asio::ssl::context> makeTLSContext(const LocalSyncTLSIdentity &identity)
{
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    SSL_CTX *native = context->native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_3_VERSION);
    SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION);
    SSL_CTX_set_options(native, SSL_OP_NO_TICKET);
    SSL_CTX_set_num_tickets(native, 0);
    SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_OFF);
    // An idle connection keeps no record buffers.
    SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_set_alpn_select_cb(native, selectApplicationProtocol, nullptr);

    const auto *der = reinterpret_cast<const unsigned char *>(identity.certificate.constData());
    X509 *certificate = d2i_X509(nullptr, &der, identity.certificate.size());
    const bool usable = certificate && identity.privateKey && SSL_CTX_use_certificate(native, certificate) == 1
                        && SSL_CTX_use_PrivateKey(native, identity.privateKey.get()) == 1
                        && SSL_CTX_check_private_key(native) == 1;
    X509_free(certificate);
    ERR_clear_error();
    return usable ? context : nullptr;
}

// Bytes taken from the TLS stream per read. Small, because an idle connection
// holds it; the rest of a record waits in the TLS buffer for the next read.
constexpr std::size_t receiveBufferBytes = 4096;
// An answer is written a slice at a time, each with a fresh deadline (see
// Connection::watchDeadline), so the bound is on idleness, not on the whole
// transfer.
constexpr qsizetype sendSliceBytes = 256 * 1024;
// Pauses between tries of a todo file that other writers keep changing.
constexpr std::chrono::milliseconds firstBusyPause{20};
constexpr std::chrono::milliseconds longestBusyPause{500};
// How long a client that was answered 413 may pause while it sends the rest.
constexpr std::chrono::seconds discardPause{1};
// What a 503 asks the client to wait.
constexpr int busyRetryAfterSeconds = 2;
// Descriptors left to the rest of the program (files, pipes, D-Bus).
constexpr rlim_t reservedDescriptors = 128;

// Raises the soft limit on open files to the hard limit (the usual soft
// 1024 would cap connections far below what the system allows) and returns
// the soft limit in force.
rlim_t raisedOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    return limit.rlim_cur;
}

// The address connections are shed and failed pairing attempts counted
// under: the whole address (IPv4 also when mapped into IPv6). Not an IPv6
// /64: on a home network every device shares one, so one device would
// block the others; guessing from many addresses is bounded by the
// window's cap over all of them instead.
QString clientAddressOf(const asio::ip::address &address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return QString::fromStdString(asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6()).to_string());
    return QString::fromStdString(address.to_string());
}

bool isTransientAcceptError(const asio::error_code &error)
{
    return error == asio::error::connection_aborted || error == asio::error::no_descriptors
           || error == asio::error::no_buffer_space || error == asio::error::no_memory
           || error.value() == ENFILE || error == asio::error::try_again || error == asio::error::interrupted;
}

} // namespace

struct LocalSyncServer::Impl {
    class Connection;
    struct Listener {
        explicit Listener(asio::io_context &io) : strand(asio::make_strand(io)), acceptor(strand), retryTimer(strand) {}
        asio::strand<asio::io_context::executor_type> strand;
        asio::ip::tcp::acceptor acceptor; // used on `strand` once accepting
        asio::steady_timer retryTimer;
        std::shared_ptr<asio::ssl::context> tls;
        std::atomic<bool> failed = false;
        std::atomic<quint16> port = 0;
    };

    // Which connections are open, and which of them may be dropped for a
    // newer one: those that have neither shown the token nor had a request
    // taken into service, by client address, each address's oldest first.
    struct Connections {
        using Sheddable = std::list<std::weak_ptr<Connection>>;
        std::mutex mutex;
        std::map<QString, Sheddable> sheddable;
        int sheddableCount = 0;
        int open = 0;
        int maximum = 0;
        int maximumUnauthenticated = 0;
    };

    Impl(QString filePath, std::shared_ptr<MobileSyncCredentials> credentials, LocalSyncTLSIdentity tlsIdentity,
         TodosWrittenHandler onTodosWritten, DevicePairedHandler onDevicePaired, Options options, Clock clock,
         DiagnosticSink diagnostics)
        : options(options),
          diagnostics(std::move(diagnostics)),
          identity(std::move(tlsIdentity)),
          endpoints(std::move(credentials), std::move(onDevicePaired)),
          storage(std::move(filePath), LocalSyncStorage::bootstrapDeviceID(identity.certificatePin),
                  std::move(onTodosWritten), std::move(clock),
                  [this](const QString &line) { report(line); }),
          mainThread(std::make_unique<QObject>())
    {
    }

    ~Impl()
    {
        stopListening();
        work.reset();
        pairingWork.reset();
        io.stop();
        pairingIO.stop();
        for (std::thread &worker : workers)
            worker.join();
        if (pairingThread.joinable())
            pairingThread.join();
        // No worker runs now, so nothing posts to the main thread any more;
        // deleting the context drops the storage work still queued.
        mainThread.reset();
        listener.reset();
    }

    void startWorkers()
    {
        if (!workers.empty())
            return;
        work.emplace(io.get_executor());
        for (int i = 0; i < std::max(1, options.workerThreads); ++i)
            workers.emplace_back([this] { io.run(); });
        pairingWork.emplace(pairingIO.get_executor());
        pairingThread = std::thread([this] { pairingIO.run(); });
    }

    void startListening();
    void stopListening();
    // Sets the connection caps from the options and the raised file limit.
    void limitConnections();
    // Counts a new connection as sheddable. When full, drops the oldest
    // sheddable connection of the address that holds the most, so a flood
    // from one host sheds its own connections and not a phone's. False when
    // none is sheddable and the cap is reached: then the new one is refused.
    bool admit(const std::shared_ptr<Connection> &connection);
    // A connection that showed the token, or whose request is being served
    // (a pairing proof being checked), is never dropped for a newer one.
    void stopShedding(Connection &connection);
    void release(Connection &connection);
    void forgetSheddableLocked(Connection &connection);
    void report(const QString &line) const { diagnostics(QStringLiteral("LocalSyncServer: ") + line); }
    // Runs one step of a request; what it throws is answered 500 and reported.
    template <typename Result, typename Body>
    Result answeringErrors(Body &&body) const noexcept
    {
        return LocalSyncEndpoints::answeringErrors<Result>(diagnostics, std::forward<Body>(body));
    }
    // Phones find the service by DNS-SD, unless it only listens on loopback,
    // where no phone could reach it.
    bool advertises() const;
    void acceptNext(const std::shared_ptr<Listener> &listener);
    void fail(Listener &listener, const asio::error_code &error);
    std::optional<asio::ip::tcp::endpoint> bindEndpoint(Listener &listener, asio::error_code &error) const;

    // Outlives the io context, whose handlers hold connections.
    Connections connections;
    // Declared early so that it outlives every socket, timer and handler.
    asio::io_context io;
    const Options options;
    const DiagnosticSink diagnostics;
    const LocalSyncTLSIdentity identity;
    const LocalSyncEndpoints endpoints;
    LocalSyncStorage storage;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::vector<std::thread> workers;
    // Pairing attempts run one at a time on a thread of their own, so a key
    // derivation (~0.2 s of a core, once per window) never holds up the
    // workers; at normal priority, so a flood of connections cannot starve
    // the one derivation a phone waits for. Declared after `io`: its queued
    // attempts hold connections.
    asio::io_context pairingIO;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> pairingWork;
    std::thread pairingThread;
    std::atomic<int> pendingPairings = 0;
    std::shared_ptr<Listener> listener; // main thread only
    std::unique_ptr<LocalSyncServiceAdvertiser> advertiser; // main thread only, while listening
    // Lives in the main thread: storage work is queued to it.
    std::unique_ptr<QObject> mainThread;
};

// One TLS connection serving one request. Every handler runs on the
// connection's strand; pending handlers keep it alive.
class LocalSyncServer::Impl::Connection : public std::enable_shared_from_this<Connection>
{
public:
    Connection(Impl &server, Socket socket, std::shared_ptr<asio::ssl::context> tls)
        : m_server(server), m_tls(std::move(tls)), m_clientAddress(remoteAddressOf(socket)),
          m_stream(std::move(socket), *m_tls), m_deadline(m_stream.get_executor()),
          m_reader([this](const RequestHead &head) { return admitted(head); })
    {
    }

    void start()
    {
        m_deadline.expires_after(m_server.options.handshakeTimeout);
        watchDeadline();
        m_stream.async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](const asio::error_code &error) {
            if (self->m_closed)
                return;
            if (error)
                return self->close();
            self->m_deadline.expires_after(self->m_server.options.requestTimeout);
            self->receive();
        });
    }

    // Any thread: drops the connection to make room for a newer one.
    void shed()
    {
        asio::post(m_stream.get_executor(), [self = shared_from_this()] { self->close(); });
    }

    const QString &clientAddress() const { return m_clientAddress; }

    // Guarded by the server's connection mutex.
    bool counted = false;
    std::optional<Connections::Sheddable::iterator> sheddableEntry;

private:
    using Deadline = std::chrono::steady_clock::time_point;

    static QString remoteAddressOf(const Socket &socket)
    {
        asio::error_code error;
        const asio::ip::tcp::endpoint remote = socket.remote_endpoint(error);
        return error ? QString() : clientAddressOf(remote.address());
    }

    // The reader asks once the head is read: a sync request with the token
    // no longer counts as unauthenticated and may bring a whole list.
    qint64 admitted(const RequestHead &head)
    {
        const LocalSyncEndpoints::Admission admission = m_server.endpoints.admission(head);
        if (!admission.authenticated)
            return admission.maximumBodyBytes;
        m_authenticated = true;
        m_server.stopShedding(*this);
        return std::min(admission.maximumBodyBytes, m_server.options.maximumPushBodyBytes);
    }

    // The deadline moves from the handshake's to the request's, is lifted
    // once the request is read and set again for writing the answer; a wait
    // cancelled by a move simply waits again. While an answer is written, a
    // deadline reached while the client still acknowledged some of it is
    // moved on: the kernel wakes a writer only once a good part of its send
    // buffer is free, so a slow reader's progress shows there first. (The
    // first look only takes the measure: a client that takes nothing at all
    // is dropped after one to two requestTimeouts.)
    void watchDeadline()
    {
        m_deadline.async_wait([self = shared_from_this()](const asio::error_code &) {
            if (self->m_closed)
                return;
            if (self->m_deadline.expiry() <= asio::steady_timer::clock_type::now()) {
                if (!self->clientTookMore())
                    return self->close();
                self->m_deadline.expires_after(self->m_server.options.requestTimeout);
            }
            self->watchDeadline();
        });
    }

    // Bytes of the answer the kernel still holds for the client.
    qint64 unacknowledgedBytes()
    {
        int queued = 0;
        return ::ioctl(m_stream.lowest_layer().native_handle(), TIOCOUTQ, &queued) == 0 ? queued : -1;
    }

    // Whether, while an answer is written, the client has acknowledged more
    // of it since the last look.
    bool clientTookMore()
    {
        if (!m_sending)
            return false;
        const qint64 queued = unacknowledgedBytes();
        const bool tookMore = !m_unacknowledgedAtLastLook || queued < *m_unacknowledgedAtLastLook;
        m_unacknowledgedAtLastLook = queued;
        return tookMore;
    }

    // A client that leaves Nagle's algorithm on holds its next write (the
    // request after the handshake, a body after its head) until what it sent
    // is acknowledged, and with no answer to carry it the kernel delays that
    // acknowledgement by up to 40 ms. Waiting for more of the request, the
    // server acknowledges at once.
    void acknowledgeReceivedBytes()
    {
        const int on = 1;
        ::setsockopt(m_stream.lowest_layer().native_handle(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }

    // Reads the next chunk into `m_buffer` (allocated on first use, so an
    // idle connection holds none) and hands it on.
    template <typename Handler>
    void readSome(Handler &&handler)
    {
        if (m_buffer.empty())
            m_buffer.resize(receiveBufferBytes);
        m_stream.async_read_some(asio::buffer(m_buffer), [self = shared_from_this(), handler = std::forward<Handler>(
                                                                                          handler)](
                                                             const asio::error_code &error, std::size_t count) {
            if (self->m_closed)
                return;
            // A TCP close without TLS close_notify also ends the peer's side.
            const bool peerCompleted = error == asio::error::eof || error == asio::ssl::error::stream_truncated;
            if (error && !peerCompleted)
                return self->close();
            handler(QByteArrayView(self->m_buffer.data(), static_cast<qsizetype>(count)), peerCompleted);
        });
    }

    void receive()
    {
        acknowledgeReceivedBytes();
        readSome([this](QByteArrayView chunk, bool peerCompleted) { received(chunk, peerCompleted); });
    }

    void received(QByteArrayView chunk, bool peerCompleted)
    {
        using Kind = LocalSyncRequestReader::Outcome::Kind;
        LocalSyncRequestReader::Outcome outcome = m_reader.receive(chunk, peerCompleted);
        switch (outcome.kind) {
        case Kind::needMore:
            // A request with the token may bring a whole list over a slow
            // link: only its idleness is bounded. Before the token, the whole
            // request has requestTimeout, so a slow trickle holds nothing long.
            if (m_authenticated)
                m_deadline.expires_after(m_server.options.requestTimeout);
            return receive();
        case Kind::cancel:
            return close();
        case Kind::reject:
            // The client is likely still sending its body: reading the rest
            // lets it see the status instead of a connection reset. With the
            // token all of it, as long as it keeps coming; before, up to a bound.
            m_unreadBodyBytes = peerCompleted ? 0
                : m_authenticated         ? outcome.unreadBodyBytes
                                          : std::min(outcome.unreadBodyBytes, LocalSyncLimits::maximumDiscardedBodyBytes);
            return send(LocalSyncResponse::empty(outcome.status));
        case Kind::request:
            // Read in time: from here on the request is answered whatever
            // the storage step takes.
            m_deadline.expires_at(Deadline::max());
            return respond(outcome.head, outcome.body);
        }
    }

    void respond(const RequestHead &head, const QByteArray &body)
    {
        using Route = LocalSyncEndpoints::Route;
        Route route =
            m_server.answeringErrors<Route>([&] { return m_server.endpoints.route(head, body, m_clientAddress); });
        if (auto *response = std::get_if<LocalSyncResponse>(&route))
            return send(*response);
        if (auto *pairing = std::get_if<LocalSyncEndpoints::PairDevice>(&route)) {
            // Refused for load, and said so: the phone tries again shortly,
            // nothing is counted against it.
            if (m_server.pendingPairings.fetch_add(1) >= maximumPendingPairings) {
                --m_server.pendingPairings;
                return send(LocalSyncResponse::retryLater(pairingRetryAfterSeconds));
            }
            // A proof the window accepts closes the window: its answer, the
            // token, must reach the phone, so the connection is kept.
            m_server.stopShedding(*this);
            return asio::post(m_server.pairingIO, [self = shared_from_this(), request = std::move(*pairing)] {
                LocalSyncResponse response = self->m_server.answeringErrors<LocalSyncResponse>(
                    [&] { return self->m_server.endpoints.pair(request); });
                --self->m_server.pendingPairings;
                self->sendFromAnyThread(std::move(response));
            });
        }
        // A fetch of files nobody changed is answered here with the bytes
        // already encoded, without waiting for the main thread.
        if (std::holds_alternative<LocalSyncEndpoints::FetchTodos>(route)) {
            if (std::optional<LocalSyncResponse> cached = m_server.storage.cachedFetchResponse())
                return send(*cached);
        }
        const Deadline giveUpAt = std::chrono::steady_clock::now() + m_server.options.busyFileTimeout;
        QMetaObject::invokeMethod(
            m_server.mainThread.get(),
            [self = shared_from_this(), route = std::make_shared<const Route>(std::move(route)), giveUpAt] {
                self->store(route, giveUpAt, firstBusyPause);
            },
            Qt::QueuedConnection);
    }

    // Main thread. A todo file that other writers keep changing is tried
    // again after growing pauses until `giveUpAt`, then answered 503.
    void store(const std::shared_ptr<const LocalSyncEndpoints::Route> &route, Deadline giveUpAt,
               std::chrono::milliseconds pause)
    {
        std::optional<QString> busy; // why, when the file was busy
        LocalSyncResponse response = m_server.answeringErrors<LocalSyncResponse>([&] {
            try {
                if (auto *push = std::get_if<LocalSyncEndpoints::PushTodos>(route.get()))
                    return m_server.storage.pushTodos(push->request);
                return m_server.storage.fetchTodos();
            } catch (const LocalSyncStorageError &error) {
                if (error.kind() != LocalSyncStorageError::Kind::todoFileBusy)
                    throw;
                busy = QStringLiteral("kept changing under");
            } catch (const TodoFileBusyError &) {
                // Another program holds the lock: the main thread never
                // waits for it, the request tries again after a pause.
                busy = QStringLiteral("stayed locked by another program through");
            }
            return LocalSyncResponse::retryLater(busyRetryAfterSeconds);
        });
        if (busy && std::chrono::steady_clock::now() + pause < giveUpAt) {
            QTimer::singleShot(pause, m_server.mainThread.get(), [self = shared_from_this(), route, giveUpAt, pause] {
                self->store(route, giveUpAt, std::min(pause * 2, longestBusyPause));
            });
            return;
        }
        if (busy)
            m_server.report(QStringLiteral("the todo file %1 a sync request (answered 503)").arg(*busy));
        sendFromAnyThread(std::move(response));
    }

    void sendFromAnyThread(LocalSyncResponse response)
    {
        asio::post(m_stream.get_executor(),
                   [self = shared_from_this(), response = std::move(response)] { self->send(response); });
    }

    void send(const LocalSyncResponse &response)
    {
        if (m_closed)
            return;
        // The body is shared, not copied: a cached answer is several MB.
        m_head = response.serializedHead();
        m_body = response.body;
        m_sent = 0;
        sendMore();
    }

    // Writes the next slice of the answer with a fresh deadline, so a client
    // that keeps reading, however slowly, gets all of it.
    void sendMore()
    {
        const qsizetype total = m_head.size() + m_body.size();
        m_sending = m_sent < total;
        if (!m_sending) {
            if (m_unreadBodyBytes > 0)
                return discardRest();
            return finish();
        }
        m_deadline.expires_after(m_server.options.requestTimeout);
        m_unacknowledgedAtLastLook.reset();
        const qsizetype headLeft = std::max<qsizetype>(m_head.size() - m_sent, 0);
        const qsizetype headPart = std::min(headLeft, sendSliceBytes);
        const qsizetype bodyStart = std::max<qsizetype>(m_sent - m_head.size(), 0);
        const qsizetype bodyPart = std::min(m_body.size() - bodyStart, sendSliceBytes - headPart);
        const std::array buffers{
            asio::buffer(m_head.constData() + (m_head.size() - headLeft), static_cast<size_t>(headPart)),
            asio::buffer(m_body.constData() + bodyStart, static_cast<size_t>(bodyPart))};
        asio::async_write(m_stream, buffers,
                          [self = shared_from_this()](const asio::error_code &error, std::size_t count) {
                              if (self->m_closed)
                                  return;
                              if (error)
                                  return self->close();
                              self->m_sent += static_cast<qsizetype>(count);
                              self->sendMore();
                          });
    }

    // Reads and drops the rest of the body the client declared (up to a
    // bound), then closes; a client that stops sending meanwhile, waiting
    // for the answer it already has, is closed after a short pause.
    void discardRest()
    {
        m_deadline.expires_after(discardPause);
        readSome([this](QByteArrayView chunk, bool peerCompleted) {
            m_unreadBodyBytes -= chunk.size();
            if (peerCompleted || m_unreadBodyBytes <= 0)
                return finish();
            discardRest();
        });
    }

    // Sends close_notify without waiting for the peer's, then closes.
    void finish()
    {
        SSL_set_shutdown(m_stream.native_handle(), SSL_RECEIVED_SHUTDOWN);
        m_stream.async_shutdown([self = shared_from_this()](const asio::error_code &) { self->close(); });
    }

    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_server.release(*this);
        asio::error_code ignored;
        m_stream.lowest_layer().close(ignored);
        m_deadline.cancel();
    }

    Impl &m_server;
    const std::shared_ptr<asio::ssl::context> m_tls;
    const QString m_clientAddress;
    TLSStream m_stream;
    asio::steady_timer m_deadline;
    std::vector<char> m_buffer;
    LocalSyncRequestReader m_reader;
    QByteArray m_head; // of the response being written
    QByteArray m_body;
    qsizetype m_sent = 0; // of m_head, then m_body
    bool m_sending = false;
    std::optional<qint64> m_unacknowledgedAtLastLook; // while sending

    qint64 m_unreadBodyBytes = 0; // after a 413, still to be read and dropped
    bool m_authenticated = false; // the request showed the token
    bool m_closed = false;
};

void LocalSyncServer::Impl::limitConnections()
{
    const rlim_t fileLimit = raisedOpenFileLimit();
    const rlim_t usable = fileLimit > 2 * reservedDescriptors ? fileLimit - reservedDescriptors : fileLimit / 2;
    const std::lock_guard lock(connections.mutex);
    connections.maximum = static_cast<int>(std::min<rlim_t>(std::max(1, options.maximumConnections), usable));
    connections.maximumUnauthenticated = std::min(std::max(1, options.maximumUnauthenticatedConnections),
                                                  std::max(1, connections.maximum / 4));
}

bool LocalSyncServer::Impl::admit(const std::shared_ptr<Connection> &connection)
{
    std::shared_ptr<Connection> shed;
    {
        const std::lock_guard lock(connections.mutex);
        if (connections.open >= connections.maximum
            || connections.sheddableCount >= connections.maximumUnauthenticated) {
            const auto heaviest = std::max_element(connections.sheddable.begin(), connections.sheddable.end(),
                                                   [](const auto &a, const auto &b) {
                                                       return a.second.size() < b.second.size();
                                                   });
            if (heaviest == connections.sheddable.end())
                return false;
            shed = heaviest->second.front().lock();
            if (shed) {
                shed->sheddableEntry.reset();
                shed->counted = false;
            }
            heaviest->second.pop_front();
            if (heaviest->second.empty())
                connections.sheddable.erase(heaviest);
            --connections.sheddableCount;
            --connections.open;
        }
        ++connections.open;
        connection->counted = true;
        Connections::Sheddable &own = connections.sheddable[connection->clientAddress()];
        connection->sheddableEntry = own.insert(own.end(), connection);
        ++connections.sheddableCount;
    }
    if (shed)
        shed->shed();
    return true;
}

void LocalSyncServer::Impl::forgetSheddableLocked(Connection &connection)
{
    if (!connection.sheddableEntry)
        return;
    const auto own = connections.sheddable.find(connection.clientAddress());
    own->second.erase(*connection.sheddableEntry);
    if (own->second.empty())
        connections.sheddable.erase(own);
    connection.sheddableEntry.reset();
    --connections.sheddableCount;
}

void LocalSyncServer::Impl::stopShedding(Connection &connection)
{
    const std::lock_guard lock(connections.mutex);
    forgetSheddableLocked(connection);
}

void LocalSyncServer::Impl::release(Connection &connection)
{
    const std::lock_guard lock(connections.mutex);
    if (!connection.counted)
        return;
    connection.counted = false;
    --connections.open;
    forgetSheddableLocked(connection);
}

void LocalSyncServer::Impl::startListening()
{
    stopListening();
    std::shared_ptr<asio::ssl::context> tls = makeTLSContext(identity);
    if (!tls) {
        report(QStringLiteral("TLS identity wrapping failed"));
        return;
    }
    auto next = std::make_shared<Listener>(io);
    next->tls = std::move(tls);
    asio::error_code error;
    const std::optional<asio::ip::tcp::endpoint> endpoint = bindEndpoint(*next, error);
    if (!endpoint) {
        report(QStringLiteral("listener failed ") + QString::fromStdString(error.message()));
        return;
    }
    next->port = endpoint->port();
    limitConnections();
    startWorkers();
    listener = next;
    acceptNext(next);
    if (advertises()) {
        advertiser = std::make_unique<LocalSyncServiceAdvertiser>(
            next->port, LocalSyncSecurity::hexadecimalCertificatePin(identity.certificatePin).toLatin1(), diagnostics);
    }
}

bool LocalSyncServer::Impl::advertises() const
{
    if (options.bindAddress.isEmpty())
        return true;
    asio::error_code error;
    const asio::ip::address address = asio::ip::make_address(options.bindAddress.toStdString(), error);
    return !error && !address.is_loopback();
}

std::optional<asio::ip::tcp::endpoint> LocalSyncServer::Impl::bindEndpoint(Listener &listener,
                                                                          asio::error_code &error) const
{
    std::vector<asio::ip::tcp::endpoint> candidates;
    if (options.bindAddress.isEmpty()) {
        // Every interface: IPv6 and IPv4 on one socket, or IPv4 alone where
        // the system has no IPv6.
        candidates = {{asio::ip::tcp::v6(), options.port}, {asio::ip::tcp::v4(), options.port}};
    } else {
        const asio::ip::address address = asio::ip::make_address(options.bindAddress.toStdString(), error);
        if (error)
            return std::nullopt;
        candidates = {{address, options.port}};
    }
    for (const asio::ip::tcp::endpoint &candidate : candidates) {
        asio::ip::tcp::acceptor &acceptor = listener.acceptor;
        asio::error_code ignored;
        acceptor.close(ignored);
        acceptor.open(candidate.protocol(), error);
        if (error)
            continue;
        if (candidate.address().is_v6() && options.bindAddress.isEmpty())
            acceptor.set_option(asio::ip::v6_only(false), ignored);
        acceptor.set_option(asio::socket_base::reuse_address(true), ignored);
        acceptor.bind(candidate, error);
        if (!error)
            acceptor.listen(asio::socket_base::max_listen_connections, error);
        if (!error)
            return acceptor.local_endpoint(error);
    }
    return std::nullopt;
}

void LocalSyncServer::Impl::acceptNext(const std::shared_ptr<Listener> &listener)
{
    listener->acceptor.async_accept(asio::make_strand(io), [this, listener](const asio::error_code &error,
                                                                             Socket socket) {
        if (error == asio::error::operation_aborted || !listener->acceptor.is_open())
            return;
        if (error && isTransientAcceptError(error)) {
            // Out of descriptors or memory for a moment: try again shortly.
            listener->retryTimer.expires_after(std::chrono::milliseconds(100));
            listener->retryTimer.async_wait([this, listener](const asio::error_code &waitError) {
                if (!waitError)
                    acceptNext(listener);
            });
            return;
        }
        if (error)
            return fail(*listener, error);
        // The response and close_notify go out as two writes; without this
        // the second waits for the peer's delayed acknowledgement.
        asio::error_code ignored;
        socket.set_option(asio::ip::tcp::no_delay(true), ignored);
        auto connection = std::make_shared<Connection>(*this, std::move(socket), listener->tls);
        if (admit(connection))
            connection->start();
        acceptNext(listener);
    });
}

void LocalSyncServer::Impl::fail(Listener &listener, const asio::error_code &error)
{
    report(QStringLiteral("listener failed ") + QString::fromStdString(error.message()));
    listener.failed = true;
    asio::error_code ignored;
    listener.acceptor.close(ignored);
}

void LocalSyncServer::Impl::stopListening()
{
    advertiser.reset();
    if (!listener)
        return;
    // The acceptor belongs to its strand once accepting. Wait for the close,
    // so that a start() right after can bind the same port again; workers
    // never wait for the main thread, so this cannot deadlock.
    std::promise<void> closed;
    asio::post(listener->strand, [stopped = listener, &closed] {
        asio::error_code ignored;
        stopped->acceptor.close(ignored);
        stopped->retryTimer.cancel();
        closed.set_value();
    });
    closed.get_future().wait();
    listener.reset();
}

LocalSyncServer::LocalSyncServer(QString filePath, std::shared_ptr<MobileSyncCredentials> credentials,
                                 LocalSyncTLSIdentity tlsIdentity, TodosWrittenHandler onTodosWritten,
                                 DevicePairedHandler onDevicePaired, Options options, Clock clock,
                                 DiagnosticSink diagnostics)
    : m_impl(std::make_unique<Impl>(std::move(filePath), std::move(credentials), std::move(tlsIdentity),
                                    std::move(onTodosWritten), std::move(onDevicePaired), options, std::move(clock),
                                    std::move(diagnostics)))
{
}

LocalSyncServer::~LocalSyncServer() = default;

void LocalSyncServer::start()
{
    m_impl->startListening();
}

void LocalSyncServer::stop()
{
    m_impl->stopListening();
}

bool LocalSyncServer::isListening() const
{
    return m_impl->listener && !m_impl->listener->failed;
}

quint16 LocalSyncServer::listeningPort() const
{
    return isListening() ? m_impl->listener->port.load() : 0;
}
