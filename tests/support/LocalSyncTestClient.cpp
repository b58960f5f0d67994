/*
 * Opens real TCP connections to the sync server, runs an OpenSSL client handshake over them and
 * exchanges raw HTTP bytes, blocking throughout. connectedSocket builds the socket from a Route.
 * Connection::open adds TLS and from then on owns the descriptor, context and session. exchange,
 * getTodos and postTodos send one request and parse what is read until the server closes. Because
 * the server answers only while the Qt event loop runs, runEventLoopUntilDone and whileServing
 * move the client work to a worker thread and keep the loop on the calling thread.
 */
#include "LocalSyncTestClient.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <openssl/err.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <limits>
#include <stdexcept>
#include <thread>

namespace LocalSyncTestClient {

namespace {

// A numeric address and port; false when the text is no address.
bool socketAddress(const std::string &text, quint16 port, sockaddr_storage &address, socklen_t &size)
{
    // Zeroed first so the fields neither family sets stay zero; IPv4 is tried before IPv6, and a
    // name such as "localhost" fails both because no lookup is done.
    address = {};
    auto *v4 = reinterpret_cast<sockaddr_in *>(&address);
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&address);
    if (::inet_pton(AF_INET, text.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        size = sizeof *v4;
        return true;
    }
    if (::inet_pton(AF_INET6, text.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        size = sizeof *v6;
        return true;
    }
    return false;
}

int connectedSocket(quint16 port, const Route &route = {})
{
    sockaddr_storage server{};
    socklen_t serverSize = 0;
    // The socket's family follows the server address, so a source of the other family makes bind
    // fail and the call return -1.
    if (!socketAddress(route.server, port, server, serverSize))
        return -1;
    const int fd = ::socket(server.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage source{};
    socklen_t sourceSize = 0;
    if (!route.source.empty()
        && (!socketAddress(route.source, 0, source, sourceSize)
            || ::bind(fd, reinterpret_cast<const sockaddr *>(&source), sourceSize) != 0)) {
        ::close(fd);
        return -1;
    }
    // The receive buffer must be set before connect to take effect for the connection.
    if (route.receiveBufferBytes > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &route.receiveBufferBytes, sizeof route.receiveBufferBytes);
    // The request follows the handshake's last flight: do not let it wait
    // for that flight's acknowledgement.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&server), serverSize) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the socket becomes readable within the time (data or close).
bool waitReadable(int fd, double seconds)
{
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(seconds * 1000)) > 0;
}

} // namespace

QByteArray Reply::header(const QByteArray &name) const
{
    for (const QByteArray &line : headerLines) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

std::optional<Reply> Reply::parse(const QByteArray &raw)
{
    const qsizetype end = raw.indexOf("\r\n\r\n");
    // A reply needs the full blank-line terminator; a response cut off inside its headers gives
    // nothing.
    if (!raw.startsWith("HTTP/1.1 ") || end < 0)
        return std::nullopt;
    QList<QByteArray> lines = raw.left(end).split('\n');
    for (QByteArray &line : lines)
        line.chop(line.endsWith('\r') ? 1 : 0);
    Reply reply;
    // mid(9) drops the 9 bytes of "HTTP/1.1 ", so "HTTP/1.1 200 OK" leaves "200 OK" and status()
    // gives 200.
    reply.statusLine = lines.takeFirst().mid(9);
    reply.headerLines = lines;
    reply.body = raw.mid(end + 4);
    return reply;
}

std::unique_ptr<Connection> Connection::open(quint16 port, const TLSOptions &options, const Route &route)
{
    const int fd = connectedSocket(port, route);
    if (fd < 0)
        return nullptr;
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(context, options.minimumVersion);
    SSL_CTX_set_max_proto_version(context, options.maximumVersion);
    // The server's certificate is self-signed: tests check its pin instead.
    SSL_CTX_set_verify(context, SSL_VERIFY_NONE, nullptr);
    if (!options.applicationProtocol.empty()) {
        // ALPN's wire form is one length byte, then the name: the default "zezazod-sync/3" is 14
        // bytes, so the list is byte 14 followed by the name, which must stay under 256 bytes.
        std::string wire(1, static_cast<char>(options.applicationProtocol.size()));
        wire += options.applicationProtocol;
        SSL_CTX_set_alpn_protos(context, reinterpret_cast<const unsigned char *>(wire.data()),
                                static_cast<unsigned>(wire.size()));
    }
    SSL *ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    // The Connection takes ownership before the handshake, so when SSL_connect fails, returning
    // nullptr frees the session, the context and the descriptor through the destructor.
    std::unique_ptr<Connection> connection(new Connection(fd, context, ssl));
    if (SSL_connect(ssl) != 1) {
        ERR_clear_error();
        return nullptr;
    }
    return connection;
}

Connection::~Connection()
{
    // The session is freed before the context it was made from; SSL_set_fd leaves the descriptor
    // open, so it is closed last here.
    SSL_free(m_ssl);
    SSL_CTX_free(m_context);
    ::close(m_fd);
}

bool Connection::write(const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const int count = SSL_write(m_ssl, bytes.constData() + written, static_cast<int>(bytes.size() - written));
        if (count <= 0) {
            ERR_clear_error();
            return false; // the server may close early (413, 431...)
        }
        written += count;
    }
    return true;
}

void Connection::finishSending()
{
    SSL_shutdown(m_ssl);
}

QByteArray Connection::readAll(double timeoutSeconds)
{
    return readSlowly(std::numeric_limits<qsizetype>::max(), 0, timeoutSeconds);
}

QByteArray Connection::readSlowly(qsizetype bytes, double pauseSeconds, double timeoutSeconds)
{
    QByteArray received;
    char buffer[65536];
    qsizetype sincePause = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        // Pausing before the next read means exactly `bytes` are taken between pauses:
        // readSlowly(1000, 0.5) takes 1000 bytes, sleeps half a second, and repeats. readAll
        // passes the qsizetype maximum, which is never reached, so it never pauses.
        if (sincePause >= bytes) {
            std::this_thread::sleep_for(std::chrono::duration<double>(pauseSeconds));
            sincePause = 0;
        }
        // OpenSSL may already hold decrypted bytes the socket no longer shows, so poll is asked
        // only when none are pending; the 100 ms wait keeps the deadline checked.
        if (SSL_pending(m_ssl) == 0 && !waitReadable(m_fd, 0.1))
            continue;
        const int count = SSL_read(m_ssl, buffer, static_cast<int>(std::min<qsizetype>(sizeof buffer, bytes - sincePause)));
        if (count <= 0) {
            const int error = SSL_get_error(m_ssl, count);
            // WANT_READ means no application data came yet, so the loop waits again.
            if (error == SSL_ERROR_WANT_READ)
                continue;
            m_peerClosed = true; // close_notify, TCP close or reset
            break;
        }
        received.append(buffer, count);
        sincePause += count;
    }
    // A timeout leaves m_peerClosed false; either way the error queue is emptied before returning.
    ERR_clear_error();
    return received;
}

QByteArray Connection::peerCertificateDER() const
{
    // get1 takes a reference, released with X509_free; a server that sent no certificate gives an
    // empty array.
    X509 *certificate = SSL_get1_peer_certificate(m_ssl);
    if (!certificate)
        return {};
    unsigned char *der = nullptr;
    const int size = i2d_X509(certificate, &der);
    QByteArray bytes(reinterpret_cast<const char *>(der), size);
    OPENSSL_free(der);
    X509_free(certificate);
    return bytes;
}

QByteArray Connection::selectedApplicationProtocol() const
{
    const unsigned char *data = nullptr;
    unsigned int length = 0;
    SSL_get0_alpn_selected(m_ssl, &data, &length);
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
}

bool Connection::receivedResumableSession() const
{
    SSL_SESSION *session = SSL_get1_session(m_ssl);
    const bool resumable = session && SSL_SESSION_is_resumable(session);
    SSL_SESSION_free(session);
    return resumable;
}

bool serverDropsIdleConnection(quint16 port, double seconds, bool afterHandshake)
{
    if (afterHandshake) {
        std::unique_ptr<Connection> tls = Connection::open(port);
        if (!tls)
            throw std::runtime_error("handshake failed");
        tls->readAll(seconds);
        return tls->peerClosed();
    }
    const int fd = connectedSocket(port);
    if (fd < 0)
        throw std::runtime_error("connect failed");
    char byte;
    // A close shows as readable with recv returning 0, and a reset as -1; if the server sends a
    // byte instead, recv returns 1 and the connection counts as not dropped.
    const bool closed = waitReadable(fd, seconds) && ::recv(fd, &byte, 1, 0) <= 0;
    ::close(fd);
    return closed;
}

quint16 unusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 in the zeroed address asks bind for any free port, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                       && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0;
    ::close(fd);
    if (!bound)
        throw std::runtime_error("no free port on 127.0.0.1");
    return ntohs(address.sin_port);
}

std::optional<Reply> exchange(quint16 port, const QByteArray &raw, const Route &route)
{
    std::unique_ptr<Connection> connection = Connection::open(port, {}, route);
    if (!connection)
        return std::nullopt;
    // The reply is read even when write fails, since the server may answer and close before taking
    // the whole request.
    connection->write(raw);
    return Reply::parse(connection->readAll());
}

namespace {

QByteArray todosRequest(const QByteArray &method, const QString &token, const QByteArray &body)
{
    // The body's length goes into Content-Length, so a GET sends "Content-Length: 0".
    return method + " /todos HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token.toUtf8()
           + "\r\nX-Todo-Sync-Version: 3\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

std::optional<Reply> getTodos(quint16 port, const QString &token)
{
    return exchange(port, todosRequest("GET", token, {}));
}

std::optional<Reply> postTodos(quint16 port, const QString &token, const QByteArray &body)
{
    return exchange(port, todosRequest("POST", token, body));
}

void ensureCoreApplication()
{
    static int argc = 1;
    static char name[] = "zedazur-test";
    static char *argv[] = {name, nullptr};
    // The statics keep argc and argv alive as long as the application, which keeps references to
    // them. A static local is initialised once, so only the first call can create an application,
    // none is created when one already exists, and it is never deleted.
    static QCoreApplication *application = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

void runEventLoopUntilDone(const std::function<void()> &body)
{
    ensureCoreApplication();
    QEventLoop loop;
    // body must not throw: an exception leaving a std::thread ends the process, so whileServing
    // catches it first.
    std::thread worker([&] {
        body();
        // Queued to the loop's thread, the quit runs inside exec(); if body finishes before exec()
        // starts, the event waits and still stops the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

} // namespace LocalSyncTestClient
