#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <openssl/ssl.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A blocking TLS client for tests of the sync server, talking to loopback
// only (127.0.0.1 unless told otherwise), plus helpers to run it beside the
// Qt event loop the server needs.
namespace LocalSyncTestClient {

struct TLSOptions {
    std::string applicationProtocol = "zezazod-sync/3"; // empty: offer no ALPN
    int minimumVersion = TLS1_3_VERSION;
    int maximumVersion = TLS1_3_VERSION;
};

// Where a connection goes and where it comes from, as numeric addresses:
// another loopback address as the source plays another host on the network
// (127.0.0.2, or fd00::2 in a private network namespace).
struct Route {
    std::string server = "127.0.0.1";
    std::string source; // empty: the system's choice
    // The socket's receive buffer (0: the system's), small to make a slow
    // reader the server must wait for.
    int receiveBufferBytes = 0;
};

// A parsed response: status line, header lines in order, body.
struct Reply {
    QByteArray statusLine; // without "HTTP/1.1 "
    QList<QByteArray> headerLines;
    QByteArray body;

    int status() const { return statusLine.left(3).toInt(); }
    // The first header of that name (compared without case), or empty.
    QByteArray header(const QByteArray &name) const;
    // Bytes as received; nothing when the server closed without answering.
    static std::optional<Reply> parse(const QByteArray &raw);
};

// The reply's status; 0 when none came, so a missing reply fails the
// check that reads it instead of dereferencing nothing.
inline int statusOf(const std::optional<Reply> &reply)
{
    return reply ? reply->status() : 0;
}

class Connection
{
public:
    // Connects to the route's server at `port` and completes the TLS
    // handshake; nothing when the TCP connection or the handshake fails.
    static std::unique_ptr<Connection> open(quint16 port, const TLSOptions &options = {}, const Route &route = {});
    ~Connection();

    // False when the server closed or reset the connection before taking
    // all of it (its answer may still be read).
    bool write(const QByteArray &bytes);
    // Sends TLS close_notify: the request is complete from our side.
    void finishSending();
    // Everything until the server closes (or `timeoutSeconds` pass).
    QByteArray readAll(double timeoutSeconds = 20);
    // The same, taking at most `bytes` and then pausing `pauseSeconds`, again
    // and again: a client on a slow link.
    QByteArray readSlowly(qsizetype bytes, double pauseSeconds, double timeoutSeconds = 20);
    // Whether readAll ended because the server closed the connection.
    bool peerClosed() const { return m_peerClosed; }

    QByteArray peerCertificateDER() const;
    QByteArray selectedApplicationProtocol() const;
    // Whether the server handed out a session that could be resumed.
    bool receivedResumableSession() const;

private:
    Connection(int fd, SSL_CTX *context, SSL *ssl) : m_fd(fd), m_context(context), m_ssl(ssl) {}

    int m_fd;
    SSL_CTX *m_context;
    SSL *m_ssl;
    bool m_peerClosed = false;
};

// Whether a plain TCP connection to 127.0.0.1:port is closed by the server
// within `seconds` while we send nothing (or stay in the TLS handshake).
bool serverDropsIdleConnection(quint16 port, double seconds, bool afterHandshake);

// A port of 127.0.0.1 that nothing listened on a moment ago.
quint16 unusedLoopbackPort();

// One complete exchange: sends `raw`, reads the reply until close.
std::optional<Reply> exchange(quint16 port, const QByteArray &raw, const Route &route = {});
// GET or POST on /todos with a bearer token and version header 3.
std::optional<Reply> getTodos(quint16 port, const QString &token);
std::optional<Reply> postTodos(quint16 port, const QString &token, const QByteArray &body);

// A QCoreApplication for the test process, created on first call (on the
// main thread) and kept.
void ensureCoreApplication();

// Runs `body` on a new thread and the Qt event loop here until it returns.
void runEventLoopUntilDone(const std::function<void()> &body);

// Runs `work` on another thread while this (main) thread runs the Qt event
// loop, so the server's storage work can run; returns what `work` returned.
template <typename Work>
auto whileServing(Work &&work) -> decltype(work())
{
    using Result = decltype(work());
    std::optional<Result> result;
    std::exception_ptr error;
    std::function<void()> body = [&] {
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
    };
    runEventLoopUntilDone(body);
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

} // namespace LocalSyncTestClient
