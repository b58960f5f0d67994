// The phone's side of pairing against a scripted TLS server on 127.0.0.1
// that answers what a hostile or broken server might: the client accepts a
// token only with the right server proof, over TLS 1.3 with our protocol
// name, from a self-signed, currently valid certificate.
#include "LocalSyncPeerClient.h"

#include "LocalSyncPeerError.h"
#include "LocalSyncSecurity.h"
#include "LocalSyncTestClient.h"
#include "TestCertificates.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <thread>

namespace {

using Kind = LocalSyncPeerError::Kind;

const QString code = QStringLiteral("0123456789");
const QString deviceName = QStringLiteral("노트북");
const QByteArray nonce = QByteArray(32, '\x5a');

// A TLS 1.3 server on 127.0.0.1 that answers each request with what
// `respond` returns for its path and body, one request per connection.
class ScriptedServer
{
public:
    using Respond = std::function<QByteArray(const QByteArray &path, const QByteArray &body)>;

    // Builds the TLS context before the listener and starts the serving thread last, so `serve`
    // never sees a half-set-up object. With `selectsProtocol` false, no ALPN name is chosen, which
    // the client must treat as a failed handshake.
    ScriptedServer(const QByteArray &certificate, EVP_PKEY *key, bool selectsProtocol, Respond respond)
        : m_respond(std::move(respond))
    {
        m_context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_set_min_proto_version(m_context, TLS1_3_VERSION);
        const auto *der = reinterpret_cast<const unsigned char *>(certificate.constData());
        // `d2i_X509` moves `der` forward as it parses; `certificate` holds the DER bytes of one
        // certificate.
        X509 *parsed = d2i_X509(nullptr, &der, certificate.size());
        SSL_CTX_use_certificate(m_context, parsed);
        // OpenSSL's `SSL_CTX_use_certificate` takes its own reference, so the parsed copy can be
        // freed here.
        X509_free(parsed);
        SSL_CTX_use_PrivateKey(m_context, key);
        if (selectsProtocol)
            SSL_CTX_set_alpn_select_cb(m_context, selectOurs, nullptr);

        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Value-initialised, so `sin_port` is 0 and `bind` picks a free port; `getsockname` then
        // reads back the port actually bound.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 8);
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // Sets the stop flag before joining, so the loop ends within one 50 ms poll. It closes the
    // listener only after the join, so `serve` never polls a closed descriptor.
    ~ScriptedServer()
    {
        m_stopping = true;
        m_thread.join();
        ::close(m_listener);
        SSL_CTX_free(m_context);
    }

    quint16 port() const { return m_port; }
    // Returned by copy under the mutex because the serving thread appends while the test thread
    // reads.
    QList<QByteArray> paths() const
    {
        const std::lock_guard lock(m_mutex);
        return m_paths;
    }

private:
    static int selectOurs(SSL *, const unsigned char **out, unsigned char *outLength, const unsigned char *in,
                          unsigned int inLength, void *)
    {
        // ALPN wire format is a length byte, then the name; `sizeof ours - 1` drops the string's
        // terminating NUL.
        static const unsigned char ours[] = "\x0ezezazod-sync/3";
        unsigned char *selected = nullptr;
        // Any overlap between the client's offered list and ours yields `OPENSSL_NPN_NEGOTIATED`.
        // Without one, the fatal alert makes the client's handshake fail.
        if (SSL_select_next_proto(&selected, outLength, ours, sizeof ours - 1, in, inLength) != OPENSSL_NPN_NEGOTIATED)
            return SSL_TLSEXT_ERR_ALERT_FATAL;
        *out = selected;
        return SSL_TLSEXT_ERR_OK;
    }

    void serve()
    {
        while (!m_stopping) {
            pollfd entry{m_listener, POLLIN, 0};
            // The 50 ms timeout lets the loop recheck `m_stopping` even when no client connects.
            if (::poll(&entry, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            // Connections are answered inline on this one thread, so they are served strictly one
            // after another.
            if (fd >= 0)
                answer(fd);
        }
    }

    void answer(int fd)
    {
        SSL *ssl = SSL_new(m_context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            QByteArray received;
            char buffer[4096];
            qsizetype end = -1;
            int count = 0;
            // Keeps reading until the blank line that ends the headers appears or `SSL_read`
            // returns 0 or less. Some of the body may already be in `received`.
            while ((end = received.indexOf("\r\n\r\n")) < 0 && (count = SSL_read(ssl, buffer, sizeof buffer)) > 0)
                received.append(buffer, count);
            if (end < 0) // the client left without asking anything
                return finish(ssl, fd);
            const QByteArray head = received.left(end);
            const qsizetype lengthAt = head.toLower().indexOf("content-length: ");
            // The search runs on a lowercased copy so the header matches in any case. `mid` reads
            // from `head` at the same offset, since lowercasing ASCII keeps lengths. Example:
            // "Content-Length: 42\r\nHost" → "42" → 42; 16 is the length of "content-length: ". A
            // missing header means no body.
            const qsizetype length = lengthAt < 0 ? 0 : head.mid(lengthAt + 16).split('\r').first().toLongLong();
            // The body starts four bytes after `end`, past "\r\n\r\n", so reading stops once `end
            // + 4 + length` bytes have arrived.
            while (received.size() < end + 4 + length && (count = SSL_read(ssl, buffer, sizeof buffer)) > 0)
                received.append(buffer, count);
            // From a request line such as "POST /pair HTTP/1.1", field 1 is the path; `value`
            // gives an empty array if there is none.
            const QByteArray path = head.split(' ').value(1);
            {
                const std::lock_guard lock(m_mutex);
                m_paths.append(path);
            }
            const QByteArray body = m_respond(path, received.mid(end + 4, length));
            // An empty body from the script is answered as 401; anything else is 200 with that
            // body.
            const QByteArray response = "HTTP/1.1 " + QByteArray(body.isEmpty() ? "401 Unauthorized" : "200 OK")
                                        + "\r\nContent-Length: " + QByteArray::number(body.size())
                                        + "\r\nConnection: close\r\n\r\n" + body;
            SSL_write(ssl, response.constData(), static_cast<int>(response.size()));
            SSL_shutdown(ssl);
        }
        finish(ssl, fd);
    }

    // Used on every path out of `answer`, including a failed handshake, so each SSL object and
    // socket is released.
    static void finish(SSL *ssl, int fd)
    {
        SSL_free(ssl);
        // Clears this thread's OpenSSL error queue so a failed handshake leaves no errors behind
        // for the next connection.
        ERR_clear_error();
        ::close(fd);
    }

    SSL_CTX *m_context = nullptr;
    int m_listener = -1;
    quint16 m_port = 0;
    Respond m_respond;
    // Atomic because the test thread writes it while the serving thread reads it.
    std::atomic<bool> m_stopping = false;
    mutable std::mutex m_mutex;
    QList<QByteArray> m_paths;
    std::thread m_thread;
};

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// What the server says at each step; the defaults are an honest server's.
struct Script {
    // Doubles, as JSON carries them, so a server can send what no integer holds.
    double protocolVersion = 3;
    double kdfIterations = 600000;
    QString token = QStringLiteral("dG9rZW4tZm9yLXRoZS1wZWVyLWNsaWVudC10ZXN0cy0xMjM=");
    // When set, the server sends 32 bytes of 0x01 in place of the proof it would compute.
    bool forgesProof = false;
};

// Each `pairWith` call builds a fresh server, so `paths` shows only that call's requests.
class LocalSyncPeerClientTest : public testing::Test
{
protected:
    // Both ends write to sockets the other may have closed (as the client's
    // contract asks of its program).
    static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

    // Pairs against a server following `script`; the kind of failure, if any.
    // With `expectedPin`, as from a pairing QR code.
    std::optional<Kind> pairWith(const Script &script, const QByteArray &certificate, bool selectsProtocol = true,
                                 const std::optional<QByteArray> &expectedPin = std::nullopt)
    {
        const QByteArray pin = LocalSyncSecurity::certificatePin(certificate);
        // The script is captured by reference; it outlives `server`, which is destroyed on leaving
        // this function.
        ScriptedServer server(certificate, key.get(), selectsProtocol, [&](const QByteArray &path, const QByteArray &body) {
            // Any path other than "/pair-info" is answered as the pairing request.
            if (path == "/pair-info") {
                return json({{QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64())},
                             {QStringLiteral("protocolVersion"), script.protocolVersion},
                             {QStringLiteral("kdfIterations"), script.kdfIterations}});
            }
            const QJsonObject request = QJsonDocument::fromJson(body).object();
            const QByteArray clientProof = QByteArray::fromBase64(request.value(QStringLiteral("clientProof")).toString().toLatin1());
            // Derived from the same code, nonce and certificate pin the client uses, so an honest
            // proof verifies only if both ends agree on all three.
            const QByteArray key = *LocalSyncSecurity::derivePairingKey(code, nonce, pin);
            const QByteArray proof = script.forgesProof
                                         ? QByteArray(32, '\x01')
                                         : LocalSyncSecurity::serverProof(key, nonce, pin, deviceName, clientProof, script.token);
            return json({{QStringLiteral("token"), script.token},
                         {QStringLiteral("protocolVersion"), script.protocolVersion},
                         {QStringLiteral("serverProof"), QString::fromLatin1(proof.toBase64())}});
        });
        try {
            const LocalSyncPeerClient::Pairing pairing =
                LocalSyncPeerClient({QStringLiteral("127.0.0.1"), server.port()}).pair(code, deviceName, expectedPin);
            EXPECT_EQ(pairing.token, script.token);
            EXPECT_EQ(pairing.certificatePin, pin);
            // Copied before `server` goes out of scope, on success and failure alike.
            paths = server.paths();
            return std::nullopt;
        } catch (const LocalSyncPeerError &error) {
            paths = server.paths();
            return error.kind();
        }
    }

    TestCertificates::Key key = TestCertificates::generateECKey("P-256");
    QByteArray certificate = TestCertificates::currentCertificate(key.get());
    QList<QByteArray> paths;
};

TEST_F(LocalSyncPeerClientTest, AnHonestServerHandsOverItsToken)
{
    // The proof checks out: the token and the certificate's pin come back.
    EXPECT_EQ(pairWith({}, certificate), std::nullopt);
    EXPECT_EQ(paths, (QList<QByteArray>{"/pair-info", "/pair"}));
}

TEST_F(LocalSyncPeerClientTest, APinFromAQrCodeMustMatchBeforeAnythingIsSent)
{
    // With the pin a QR code carried, the server presenting that certificate pairs; one presenting another gets
    // no request at all.
    const QByteArray pin = LocalSyncSecurity::certificatePin(certificate);
    EXPECT_EQ(pairWith({}, certificate, true, pin), std::nullopt);
    EXPECT_EQ(paths, (QList<QByteArray>{"/pair-info", "/pair"}));

    QByteArray otherPin = pin;
    // Flips the high bit of byte 31, so this pin differs from the true one in exactly one bit.
    otherPin[31] = static_cast<char>(otherPin[31] ^ 0x80);
    EXPECT_EQ(pairWith({}, certificate, true, otherPin), Kind::certificatePinMismatch);
    // An empty list shows the mismatch was caught during the handshake, before any HTTP request.
    EXPECT_TRUE(paths.isEmpty()) << "nothing was sent to the server";
}

TEST_F(LocalSyncPeerClientTest, WhatAServerMayNotDoIsRefused)
{
    // Each deviation ends the pairing with its kind, and where it shows
    // before the proof, the proof is never sent.
    const double day = 86400;
    // `requests` counts what reached the server, so it shows where each failure was caught. 0
    // means during the TLS handshake, 1 means after "/pair-info" (so no proof was sent), and 2
    // means after "/pair". Example: `kdfIterations` 1000 is refused after the first request, so
    // `paths.size()` is 1.
    const struct {
        const char *name;
        Script script;
        QByteArray certificate;
        bool selectsProtocol;
        Kind kind;
        qsizetype requests;
    } rows[] = {
        {"a forged server proof", {.forgesProof = true}, certificate, true, Kind::serverProofMismatch, 2},
        {"fewer key derivation rounds", {.kdfIterations = 1000}, certificate, true, Kind::protocolViolation, 1},
        {"another protocol version", {.protocolVersion = 2}, certificate, true, Kind::upgradeRequired, 1},
        {"rounds beyond any integer", {.kdfIterations = 1e300}, certificate, true, Kind::protocolViolation, 1},
        {"a version beyond any integer", {.protocolVersion = -0x1p70}, certificate, true, Kind::protocolViolation, 1},
        {"a token that would break the header", {.token = QStringLiteral("abc\r\nX-Evil: 1")}, certificate, true,
         Kind::protocolViolation, 2},
        {"an empty token", {.token = QString()}, certificate, true, Kind::protocolViolation, 2},
        {"no protocol name in the handshake", {}, certificate, false, Kind::tlsFailed, 0},
        {"an expired certificate", {}, TestCertificates::certificateValidBetween(key.get(), -730 * day, -day), true,
         Kind::invalidCertificate, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // `pairWith` overwrites `paths`, so each row checks only its own requests.
        EXPECT_EQ(pairWith(row.script, row.certificate, row.selectsProtocol), row.kind);
        EXPECT_EQ(paths.size(), row.requests);
    }
}

TEST_F(LocalSyncPeerClientTest, EndpointsParseAsHostAndPort)
{
    // Host names, IPv4 and bracketed IPv6 with ports; bad ports and empty hosts are refused.
    const struct {
        const char *text;
        std::optional<LocalSyncPeerEndpoint> parsed;
    } rows[] = {
        {"127.0.0.1:4567", LocalSyncPeerEndpoint{QStringLiteral("127.0.0.1"), 4567}},
        {"[::1]:8080", LocalSyncPeerEndpoint{QStringLiteral("::1"), 8080}},
        {"::1", LocalSyncPeerEndpoint{QStringLiteral("::1"), 4567}},
        {"desk.local", LocalSyncPeerEndpoint{QStringLiteral("desk.local"), 4567}},
        {"desk.local:0", std::nullopt},
        {"desk.local:65536", std::nullopt},
        {"desk.local:+80", std::nullopt},
        {"desk.local:", std::nullopt},
        {":4567", std::nullopt},
        {"[::1", std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(LocalSyncPeerEndpoint::parse(QString::fromLatin1(row.text)), row.parsed);
    }
    // An IPv6 host is bracketed when printed, so `text` and `parse` round-trip for the second row.
    EXPECT_EQ((LocalSyncPeerEndpoint{QStringLiteral("::1"), 8080}).text(), QStringLiteral("[::1]:8080"));
}

TEST_F(LocalSyncPeerClientTest, APortWithoutAServerIsAConnectionFailure)
{
    // A port nothing listens on fails with connectionFailed, naming the server.
    const quint16 port = LocalSyncTestClient::unusedLoopbackPort();
    try {
        // The 32-byte pin and token are placeholders; the connection fails before either is used.
        LocalSyncPeerClient({QStringLiteral("127.0.0.1"), port}).fetchTodos(QByteArray(32, 'x'), QStringLiteral("token"));
        ADD_FAILURE() << "connected";
    } catch (const LocalSyncPeerError &error) {
        EXPECT_EQ(error.kind(), Kind::connectionFailed);
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("127.0.0.1:%1").arg(port)));
    }
}

} // namespace
