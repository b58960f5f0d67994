#include "LocalSyncServer.h"

#include "LocalSyncEndpoints.h"
#include "LocalSyncRequestReader.h"
#include "LocalSyncApplicationProtocol.h"
#include "LocalSyncSecurity.h"
#include "LocalSyncServiceAdvertiser.h"
#include "LocalSyncStorage.h"
#include "MobileSyncCredentials.h"

#include <QCoreApplication>
#include <QObject>

#include <asio.hpp>
#include <asio/ssl.hpp>

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Socket = asio::ip::tcp::socket;

// Nice value of the thread that derives pairing keys.
constexpr int pairingNiceness = 10;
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

    Impl(QString fileURL, std::shared_ptr<MobileSyncCredentials> credentials, LocalSyncTLSIdentity tlsIdentity,
         TodosWrittenHandler onTodosWritten, DevicePairedHandler onDevicePaired, Options options, Clock clock,
         DiagnosticSink diagnostics)
        : options(options),
          diagnostics(std::move(diagnostics)),
          identity(std::move(tlsIdentity)),
          endpoints(std::move(credentials), std::move(onDevicePaired)),
          storage(std::move(fileURL), LocalSyncStorage::bootstrapDeviceID(identity.certificatePin),
                  std::move(onTodosWritten), std::move(clock)),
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
        pairingThread = std::thread([this] {
            // A key derivation is background work: connections come first.
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), pairingNiceness);
            pairingIO.run();
        });
    }

    void startListening();
    void stopListening();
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

    // Declared first so that it outlives every socket, timer and handler.
    asio::io_context io;
    const Options options;
    const DiagnosticSink diagnostics;
    const LocalSyncTLSIdentity identity;
    const LocalSyncEndpoints endpoints;
    LocalSyncStorage storage;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    std::vector<std::thread> workers;
    // Pairing attempts run one at a time on a thread of their own at a lower
    // priority, so a key derivation (~0.2 s of a core) never holds up the
    // workers. Declared after `io`: its queued attempts hold connections.
    asio::io_context pairingIO;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> pairingWork;
    std::thread pairingThread;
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
        : m_server(server), m_tls(std::move(tls)), m_stream(std::move(socket), *m_tls),
          m_deadline(m_stream.get_executor()), m_buffer(LocalSyncRequestReader::maximumReceiveBytes)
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

private:
    // The deadline moves once, from the handshake's to the request's; a wait
    // cancelled by that move simply waits again.
    void watchDeadline()
    {
        m_deadline.async_wait([self = shared_from_this()](const asio::error_code &) {
            if (self->m_closed)
                return;
            if (self->m_deadline.expiry() <= asio::steady_timer::clock_type::now())
                return self->close();
            self->watchDeadline();
        });
    }

    void receive()
    {
        m_stream.async_read_some(asio::buffer(m_buffer), [self = shared_from_this()](const asio::error_code &error,
                                                                                      std::size_t count) {
            if (self->m_closed)
                return;
            // A TCP close without TLS close_notify also ends the peer's side.
            const bool peerCompleted = error == asio::error::eof || error == asio::ssl::error::stream_truncated;
            if (error && !peerCompleted)
                return self->close();
            self->received(QByteArrayView(self->m_buffer.data(), static_cast<qsizetype>(count)), peerCompleted);
        });
    }

    void received(QByteArrayView chunk, bool peerCompleted)
    {
        using Kind = LocalSyncRequestReader::Outcome::Kind;
        LocalSyncRequestReader::Outcome outcome = m_reader.receive(chunk, peerCompleted);
        switch (outcome.kind) {
        case Kind::needMore:
            return receive();
        case Kind::cancel:
            return close();
        case Kind::reject:
            return send(LocalSyncResponse::empty(outcome.status));
        case Kind::request:
            return respond(outcome.head, outcome.body);
        }
    }

    void respond(const RequestHead &head, const QByteArray &body)
    {
        using Route = LocalSyncEndpoints::Route;
        Route route = m_server.answeringErrors<Route>([&] { return m_server.endpoints.route(head, body); });
        if (auto *response = std::get_if<LocalSyncResponse>(&route))
            return send(*response);
        if (auto *pairing = std::get_if<LocalSyncEndpoints::PairDevice>(&route)) {
            return asio::post(m_server.pairingIO, [self = shared_from_this(), request = std::move(*pairing)] {
                self->sendFromAnyThread(self->m_server.answeringErrors<LocalSyncResponse>(
                    [&] { return self->m_server.endpoints.pair(request); }));
            });
        }
        QMetaObject::invokeMethod(
            m_server.mainThread.get(),
            [self = shared_from_this(), route = std::move(route)] {
                self->sendFromAnyThread(self->m_server.answeringErrors<LocalSyncResponse>([&] {
                    if (auto *push = std::get_if<LocalSyncEndpoints::PushTodos>(&route))
                        return self->m_server.storage.pushTodos(push->request);
                    return self->m_server.storage.fetchTodos();
                }));
            },
            Qt::QueuedConnection);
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
        m_response = response.serialized();
        asio::async_write(m_stream, asio::buffer(m_response.constData(), static_cast<size_t>(m_response.size())),
                          [self = shared_from_this()](const asio::error_code &error, std::size_t) {
                              if (self->m_closed)
                                  return;
                              if (error)
                                  return self->close();
                              self->finish();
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
        asio::error_code ignored;
        m_stream.lowest_layer().close(ignored);
        m_deadline.cancel();
    }

    Impl &m_server;
    const std::shared_ptr<asio::ssl::context> m_tls;
    TLSStream m_stream;
    asio::steady_timer m_deadline;
    std::vector<char> m_buffer;
    LocalSyncRequestReader m_reader;
    QByteArray m_response;
    bool m_closed = false;
};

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
        std::make_shared<Connection>(*this, std::move(socket), listener->tls)->start();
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

LocalSyncServer::LocalSyncServer(QString fileURL, std::shared_ptr<MobileSyncCredentials> credentials,
                                 LocalSyncTLSIdentity tlsIdentity, TodosWrittenHandler onTodosWritten,
                                 DevicePairedHandler onDevicePaired, Options options, Clock clock,
                                 DiagnosticSink diagnostics)
    : m_impl(std::make_unique<Impl>(std::move(fileURL), std::move(credentials), std::move(tlsIdentity),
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
