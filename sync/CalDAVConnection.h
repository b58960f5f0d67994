#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

// HTTP to one calendar server, on Qt's network access manager: WebDAV
// methods with a body, HTTP Basic authentication sent with every request
// (only over TLS unless plain http was asked for), TLS checked against the
// system's certificate authorities or else against the one certificate the
// user trusted by its SHA-256 fingerprint, redirects of reading methods
// followed (never from https down to http), answers bounded in size.
//
// Each call blocks on a local event loop of the thread that made the
// connection (the tool's main thread, or a sync's own thread in the desktop
// program, so that the interface never waits), and only that thread may
// call it; cancel() may come from any thread. Transport failures, a 401 and
// a refused certificate throw CalDAVError; any other HTTP status is
// returned.
class CalDAVConnection
{
public:
    struct Settings {
        QString user;
        QString password;
        bool allowsHttp = false;
        QString trustedCertificate; // SHA-256 fingerprint, upper-case hex; empty: none
        // An answer that stays silent this long fails the request.
        std::chrono::milliseconds timeout{30'000};
        // Requests of one sendAll() on the wire at once.
        int parallelRequests = 6;
    };

    struct Request {
        QByteArray method;
        QUrl url;
        QByteArray body;
        QByteArray contentType; // empty: none
        QByteArray depth;       // "0" or "1"; empty: no Depth header
        QByteArray ifMatch;     // an ETag; empty: none
        bool ifNoneMatchAny = false;
    };

    struct Response {
        int status = 0;
        QByteArray body;
        QByteArray etag; // the ETag header, as sent
        QUrl url;        // where the answer came from, after redirects
    };

    // The largest answer read: a list of ten thousand todos is a few megabytes.
    static constexpr qint64 maximumAnswerBytes = qint64(256) << 20;
    static constexpr int maximumRedirects = 5;

    explicit CalDAVConnection(Settings settings);
    ~CalDAVConnection();
    CalDAVConnection(const CalDAVConnection &) = delete;
    CalDAVConnection &operator=(const CalDAVConnection &) = delete;

    Response send(const Request &request);
    // The answers in the requests' order; the first failure thrown after the
    // others were stopped.
    QList<Response> sendAll(const QList<Request> &requests);

    // Stops what is on the wire and every later call with CalDAVError
    // (cancelled). Any thread.
    void cancel();
    // Requests sent so far (each redirect counts).
    int requestCount() const { return m_requestCount; }

private:
    struct Pending;
    void start(Pending &pending);
    // Done with the reply: the answer, a redirect started again, or a failure.
    bool finish(Pending &pending);

    Settings m_settings;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::atomic<bool> m_cancelled{false};
    int m_requestCount = 0;
};
