/*
 * Makes one TLS 1.3 connection per request over a non-blocking socket and carries one HTTP/1.1
 * exchange on it. open() connects through connectedSocket and sets up an OpenSSL context without
 * certificate verification, session tickets or session cache. It then requires the negotiated ALPN
 * protocol and keeps the leaf certificate's DER so the caller can pin it. State owns the socket,
 * the context and the SSL object, and frees them in its destructor. It also holds the single
 * deadline that every wait counts down against: connecting, handshaking, writing and reading.
 * exchange() writes the whole request, then reads until the head is parsed and Content-Length
 * bytes of body have arrived.
 */
#include "LocalSyncPeerConnection.h"

#include "LocalSyncPeerError.h"
#include "LocalSyncApplicationProtocol.h"
#include "LocalSyncSecurity.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;
using Kind = LocalSyncPeerError::Kind;

[[noreturn]] void failConnecting(const LocalSyncPeerEndpoint &endpoint, const QString &reason)
{
    throw LocalSyncPeerError(Kind::connectionFailed,
                             QStringLiteral("서버에 연결하지 못했어요 (%1): %2").arg(endpoint.text(), reason));
}

// OpenSSL's reason for the last failure, leaving its queue empty.
QString openSSLReason()
{
    // Takes the most recent error, then empties the queue so that a stale entry is not reported by
    // a later failure. With no error queued, a generic "connection closed" text is used.
    const unsigned long code = ERR_peek_last_error();
    const char *reason = code ? ERR_reason_error_string(code) : nullptr;
    ERR_clear_error();
    return reason ? QString::fromLatin1(reason) : QStringLiteral("연결이 끊겼어요");
}

[[noreturn]] void failTLS(const QString &reason)
{
    throw LocalSyncPeerError(Kind::tlsFailed, QStringLiteral("서버와 TLS 1.3 연결을 맺지 못했어요: %1").arg(reason));
}

[[noreturn]] void failResponse(const QString &reason)
{
    throw LocalSyncPeerError(Kind::protocolViolation, QStringLiteral("서버의 응답을 이해하지 못했어요: %1").arg(reason));
}

QString timedOut()
{
    return QStringLiteral("시간이 초과되었어요");
}

int remainingMilliseconds(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already passed gives 0, which waitFor treats as a timeout. A single poll is
    // capped at 60 seconds, and waitFor simply polls again while time remains.
    return left > 0 ? static_cast<int>(std::min<long long>(left, 60'000)) : 0;
}

// Waits for the socket to allow `events`; false when the deadline passed.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const int wait = remainingMilliseconds(deadline);
        if (wait == 0)
            return false;
        pollfd entry{fd, events, 0};
        // When poll is interrupted (EINTR), it is called again with a freshly computed remaining
        // time. Readiness includes error conditions; the next socket or TLS call then reports the
        // actual error.
        const int ready = ::poll(&entry, 1, wait);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// A non-blocking TCP connection to the first address that answers.
int connectedSocket(const LocalSyncPeerEndpoint &endpoint, Clock::time_point deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is passed as digits, so no service-name lookup is done.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray host = endpoint.host.toUtf8();
    const QByteArray port = QByteArray::number(endpoint.port);
    if (const int status = ::getaddrinfo(host.constData(), port.constData(), &hints, &found); status != 0)
        failConnecting(endpoint, QString::fromLocal8Bit(::gai_strerror(status)));
    std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, ::freeaddrinfo);

    // Holds the reason the last address failed; it is reported if no address connects.
    QString lastError = timedOut();
    for (const addrinfo *address = found; address; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                address->ai_protocol);
        if (fd < 0) {
            lastError = QString::fromLocal8Bit(std::strerror(errno));
            continue;
        }
        // A non-blocking connect normally returns EINPROGRESS. Its outcome is read through
        // SO_ERROR once the socket becomes writable.
        int error = ::connect(fd, address->ai_addr, address->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) {
            socklen_t size = sizeof error;
            // All addresses share one deadline, so a slow first address can use up the time left
            // for later ones.
            error = waitFor(fd, POLLOUT, deadline) ? 0 : ETIMEDOUT;
            if (error == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                error = errno;
        }
        if (error == 0) {
            // The request follows the handshake's last flight at once.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            return fd;
        }
        // The failed socket is closed; only the socket that is returned stays open.
        lastError = error == ETIMEDOUT ? timedOut() : QString::fromLocal8Bit(std::strerror(error));
        ::close(fd);
    }
    failConnecting(endpoint, lastError);
}

struct ParsedHead {
    int status = 0;
    QMap<QByteArray, QByteArray> headers;
    qsizetype contentLength = -1;
};

ParsedHead parseHead(const QByteArray &head)
{
    // Splitting on '\n' still handles CRLF lines, because each line is trimmed before use.
    const QList<QByteArray> lines = head.split('\n');
    const QByteArray statusLine = lines.first().trimmed();
    const QList<QByteArray> parts = statusLine.split(' ');
    bool isNumber = false;
    ParsedHead parsed;
    // For "HTTP/1.1 200 OK", parts[1] is "200". A missing code or a code outside 100 to 599 fails
    // below.
    parsed.status = parts.size() >= 2 ? parts[1].toInt(&isNumber) : 0;
    if (!statusLine.startsWith("HTTP/1.1 ") || !isNumber || parsed.status < 100 || parsed.status > 599)
        failResponse(QStringLiteral("상태 줄이 올바르지 않아요"));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = lines[i].left(colon).trimmed().toLower();
        // The first occurrence of a name wins; with two Content-Length lines, the first one is
        // used.
        if (!parsed.headers.contains(name))
            parsed.headers.insert(name, lines[i].mid(colon + 1).trimmed());
    }
    bool isLength = false;
    const qlonglong length = parsed.headers.value("content-length").toLongLong(&isLength);
    // Content-Length is required and must lie between 0 and maximumBodyBytes, so a response
    // without a length, such as a chunked one, is rejected.
    if (!isLength || length < 0 || length > LocalSyncPeerConnection::maximumBodyBytes)
        failResponse(QStringLiteral("본문 길이(Content-Length)가 없거나 올바르지 않아요"));
    parsed.contentLength = static_cast<qsizetype>(length);
    return parsed;
}

} // namespace

struct LocalSyncPeerConnection::State {
    ~State()
    {
        // The SSL object is freed before its context. Both free functions accept null, so a State
        // that failed partway through open() can still be destroyed.
        SSL_free(ssl);
        SSL_CTX_free(context);
        if (fd >= 0)
            ::close(fd);
    }

    // Repeats a TLS operation until it completes, waiting on the socket as
    // OpenSSL asks. Returns the operation's result; <= 0 means it failed.
    template <typename Operation>
    int drive(Operation &&operation)
    {
        for (;;) {
            const int result = operation();
            if (result > 0)
                return result;
            // Only WANT_READ and WANT_WRITE lead to a wait and a retry. Any other result is
            // returned, and the caller asks openSSLReason for the cause.
            const int error = SSL_get_error(ssl, result);
            short events = 0;
            if (error == SSL_ERROR_WANT_READ)
                events = POLLIN;
            else if (error == SSL_ERROR_WANT_WRITE)
                events = POLLOUT;
            else
                return result;
            if (!waitFor(fd, events, deadline)) {
                // Lets the caller report a timeout instead of whatever OpenSSL last queued.
                timedOutNow = true;
                return -1;
            }
        }
    }

    LocalSyncPeerEndpoint endpoint;
    Clock::time_point deadline;
    int fd = -1;
    SSL_CTX *context = nullptr;
    SSL *ssl = nullptr;
    bool timedOutNow = false;
};

LocalSyncPeerConnection::LocalSyncPeerConnection(std::unique_ptr<State> state) : m_state(std::move(state)) {}

LocalSyncPeerConnection::~LocalSyncPeerConnection() = default;

std::unique_ptr<LocalSyncPeerConnection> LocalSyncPeerConnection::open(const LocalSyncPeerEndpoint &endpoint,
                                                                       std::chrono::milliseconds timeout)
{
    auto state = std::make_unique<State>();
    state->endpoint = endpoint;
    // This one deadline covers the connection's whole life, including the later exchange().
    state->deadline = Clock::now() + timeout;
    state->fd = connectedSocket(endpoint, state->deadline);

    // Clearing the queue first makes openSSLReason report only this connection's failures.
    ERR_clear_error();
    state->context = SSL_CTX_new(TLS_client_method());
    if (!state->context)
        failTLS(openSSLReason());
    // Minimum and maximum are both TLS 1.3, so no other version can be negotiated.
    SSL_CTX_set_min_proto_version(state->context, TLS1_3_VERSION);
    SSL_CTX_set_max_proto_version(state->context, TLS1_3_VERSION);
    SSL_CTX_set_options(state->context, SSL_OP_NO_TICKET);
    SSL_CTX_set_session_cache_mode(state->context, SSL_SESS_CACHE_OFF);
    // The certificate is self-signed: the caller checks its pin instead.
    SSL_CTX_set_verify(state->context, SSL_VERIFY_NONE, nullptr);
    const std::string &alpn = LocalSyncApplicationProtocol::wire();
    // Unlike most OpenSSL calls, this one returns 0 on success, hence the != 0 test.
    if (SSL_CTX_set_alpn_protos(state->context, reinterpret_cast<const unsigned char *>(alpn.data()),
                                static_cast<unsigned>(alpn.size()))
        != 0)
        failTLS(openSSLReason());
    state->ssl = SSL_new(state->context);
    // Throwing here is enough to clean up: the unique_ptr still owns the state, so its destructor
    // frees the context and closes the socket.
    if (!state->ssl || SSL_set_fd(state->ssl, state->fd) != 1)
        failTLS(openSSLReason());
    SSL *ssl = state->ssl;
    if (state->drive([ssl] { return SSL_connect(ssl); }) <= 0)
        failTLS(state->timedOutNow ? timedOut() : openSSLReason());

    const unsigned char *selected = nullptr;
    unsigned int selectedLength = 0;
    SSL_get0_alpn_selected(ssl, &selected, &selectedLength);
    // When the server selected no protocol, the pointer is null and the length 0. The resulting
    // empty view differs from the expected name, so the handshake is refused.
    if (std::string_view(reinterpret_cast<const char *>(selected), selectedLength)
        != LocalSyncSecurity::tlsApplicationProtocol)
        failTLS(QStringLiteral("서버가 동기화 프로토콜(ALPN)을 고르지 않았어요"));

    // The connection takes ownership before the certificate is read, so a throw below still
    // releases the socket and the TLS objects.
    std::unique_ptr<LocalSyncPeerConnection> connection(new LocalSyncPeerConnection(std::move(state)));
    if (X509 *leaf = SSL_get0_peer_certificate(ssl)) {
        unsigned char *der = nullptr;
        // Given a pointer to null, i2d_X509 allocates the DER buffer itself; OPENSSL_free releases
        // it after the copy.
        const int size = i2d_X509(leaf, &der);
        if (size > 0)
            connection->m_peerCertificate = QByteArray(reinterpret_cast<const char *>(der), size);
        OPENSSL_free(der);
    }
    if (connection->m_peerCertificate.isEmpty())
        failTLS(QStringLiteral("서버가 인증서를 보내지 않았어요"));
    return connection;
}

LocalSyncPeerConnection::Response LocalSyncPeerConnection::exchange(const QByteArray &method, const QByteArray &path,
                                                                     const QMap<QByteArray, QByteArray> &headers,
                                                                     const QByteArray &body)
{
    State &state = *m_state;
    QByteArray request = method + ' ' + path + " HTTP/1.1\r\nHost: " + state.endpoint.text().toUtf8() + "\r\n";
    for (auto header = headers.cbegin(); header != headers.cend(); ++header)
        request += header.key() + ": " + header.value() + "\r\n";
    // Every method other than GET sends a Content-Length, even when the body is empty.
    if (method != "GET")
        request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    request += "Connection: close\r\n\r\n" + body;

    qsizetype written = 0;
    // Writing resumes from the offset already written until the whole request has gone out.
    while (written < request.size()) {
        const int count = state.drive([&] {
            return SSL_write(state.ssl, request.constData() + written, static_cast<int>(request.size() - written));
        });
        if (count <= 0)
            failResponse(state.timedOutNow ? timedOut() : openSSLReason());
        written += count;
    }

    QByteArray received;
    std::optional<ParsedHead> head;
    qsizetype bodyStart = 0;
    char buffer[65536];
    for (;;) {
        if (!head) {
            const qsizetype end = received.indexOf("\r\n\r\n");
            // The head size is checked only while no blank line has been found.
            if (end < 0 && received.size() > maximumHeadBytes)
                failResponse(QStringLiteral("헤더가 너무 길어요"));
            if (end >= 0) {
                head = parseHead(received.left(end));
                bodyStart = end + 4;
            }
        }
        // Reading stops as soon as Content-Length bytes of body are present, without waiting for
        // the server to close.
        if (head && received.size() - bodyStart >= head->contentLength)
            break;
        const int count = state.drive([&] { return SSL_read(state.ssl, buffer, sizeof buffer); });
        // End of stream or an error before the full body has arrived is a failure. Leftover
        // OpenSSL errors are discarded so they are not blamed later.
        if (count <= 0) {
            ERR_clear_error();
            failResponse(state.timedOutNow ? timedOut() : QStringLiteral("서버가 응답을 마치기 전에 연결을 닫았어요"));
        }
        received.append(buffer, count);
    }
    // mid() drops any bytes the server sent beyond Content-Length.
    return {head->status, head->headers, received.mid(bodyStart, head->contentLength)};
}
