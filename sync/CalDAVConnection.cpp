#include "CalDAVConnection.h"

#include "CalDAVCertificate.h"
#include "CalDAVError.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>

#include <algorithm>
#include <exception>
#include <optional>
#include <vector>

namespace {

using Kind = CalDAVError::Kind;

bool followsRedirects(const QByteArray &method)
{
    return method == "GET" || method == "PROPFIND" || method == "REPORT" || method == "OPTIONS";
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

QSslCertificate presented(QNetworkReply &reply, const QList<QSslError> &errors)
{
    for (const QSslError &error : errors) {
        if (!error.certificate().isNull())
            return error.certificate();
    }
    return reply.sslConfiguration().peerCertificate();
}

} // namespace

struct CalDAVConnection::Pending {
    Request request;
    QNetworkReply *reply = nullptr;
    int redirects = 0;
    QString refusedFingerprint;
    bool tooLarge = false;
    std::optional<Response> response;
};

CalDAVConnection::CalDAVConnection(Settings settings)
    : m_settings(std::move(settings)), m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

CalDAVConnection::~CalDAVConnection() = default;

void CalDAVConnection::cancel()
{
    m_cancelled = true;
    QMetaObject::invokeMethod(
        m_manager.get(),
        [manager = m_manager.get()] {
            for (QNetworkReply *reply : manager->findChildren<QNetworkReply *>())
                reply->abort();
        },
        Qt::QueuedConnection);
}

void CalDAVConnection::start(Pending &pending)
{
    if (m_cancelled)
        throw CalDAVError(Kind::cancelled);
    const Request &request = pending.request;
    const QString scheme = request.url.scheme().toLower();
    if (scheme == QLatin1StringView("http") && !m_settings.allowsHttp)
        throw CalDAVError(Kind::insecureAddress, request.url.toDisplayString(QUrl::RemoveUserInfo));
    if (scheme != QLatin1StringView("http") && scheme != QLatin1StringView("https"))
        throw CalDAVError(Kind::refused, QStringLiteral("http나 https 주소가 아니에요: %1").arg(request.url.toDisplayString(QUrl::RemoveUserInfo)));

    QNetworkRequest wire(request.url);
    wire.setTransferTimeout(int(m_settings.timeout.count()));
    wire.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("zedazur"));
    wire.setRawHeader("Authorization", "Basic " + (m_settings.user + u':' + m_settings.password).toUtf8().toBase64());
    if (!request.contentType.isEmpty())
        wire.setRawHeader("Content-Type", request.contentType);
    if (!request.depth.isEmpty())
        wire.setRawHeader("Depth", request.depth);
    if (!request.ifMatch.isEmpty())
        wire.setRawHeader("If-Match", request.ifMatch);
    if (request.ifNoneMatchAny)
        wire.setRawHeader("If-None-Match", "*");

    QNetworkReply *reply = m_manager->sendCustomRequest(wire, request.method, request.body);
    ++m_requestCount;
    pending.reply = reply;
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [this, &pending, reply](const QList<QSslError> &errors) {
        const QString fingerprint = CalDAVCertificate::fingerprintOfDer(presented(*reply, errors).toDer());
        if (!m_settings.trustedCertificate.isEmpty() && fingerprint == m_settings.trustedCertificate)
            reply->ignoreSslErrors(errors);
        else
            pending.refusedFingerprint = fingerprint;
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&pending, reply](qint64 received, qint64) {
        if (received > maximumAnswerBytes) {
            pending.tooLarge = true;
            reply->abort();
        }
    });
}

bool CalDAVConnection::finish(Pending &pending)
{
    QNetworkReply *reply = std::exchange(pending.reply, nullptr);
    reply->deleteLater();
    if (m_cancelled)
        throw CalDAVError(Kind::cancelled);
    if (pending.tooLarge)
        throw CalDAVError(Kind::unreadableAnswer, QStringLiteral("응답이 %1 MiB보다 커요").arg(maximumAnswerBytes >> 20));
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        if (!pending.refusedFingerprint.isEmpty()) {
            throw CalDAVError(m_settings.trustedCertificate.isEmpty() ? Kind::certificateUntrusted : Kind::certificateChanged,
                              {}, pending.refusedFingerprint);
        }
        if (reply->error() == QNetworkReply::OperationCanceledError || reply->error() == QNetworkReply::TimeoutError)
            throw CalDAVError(Kind::unreachable, QStringLiteral("%1초 동안 응답이 없었어요").arg(m_settings.timeout.count() / 1000));
        throw CalDAVError(Kind::unreachable, reply->errorString());
    }
    const int code = status.toInt();
    if (code == 401)
        throw CalDAVError(Kind::authenticationFailed, QStringLiteral("HTTP 401"));
    if (isRedirect(code) && followsRedirects(pending.request.method)) {
        const QUrl target = pending.request.url.resolved(reply->header(QNetworkRequest::LocationHeader).toUrl());
        if (!target.isValid() || pending.redirects >= maximumRedirects)
            throw CalDAVError(Kind::refused, QStringLiteral("HTTP %1: 따라갈 수 없는 전달").arg(code));
        if (pending.request.url.scheme() == QLatin1StringView("https") && target.scheme() != QLatin1StringView("https")
            && !m_settings.allowsHttp)
            throw CalDAVError(Kind::insecureAddress, target.toDisplayString(QUrl::RemoveUserInfo));
        pending.request.url = target;
        ++pending.redirects;
        start(pending);
        return false;
    }
    pending.response = Response{code, reply->readAll(), reply->rawHeader("ETag"), pending.request.url};
    return true;
}

CalDAVConnection::Response CalDAVConnection::send(const Request &request)
{
    return sendAll({request}).first();
}

QList<CalDAVConnection::Response> CalDAVConnection::sendAll(const QList<Request> &requests)
{
    std::vector<Pending> pendings;
    pendings.reserve(size_t(requests.size()));
    for (const Request &request : requests)
        pendings.push_back(Pending{request});

    QEventLoop loop;
    size_t next = 0;
    int inFlight = 0;
    std::exception_ptr failure;
    const auto stopAll = [&pendings] {
        for (Pending &pending : pendings) {
            if (pending.reply)
                pending.reply->abort();
        }
    };
    std::function<void(Pending &)> watch;
    const auto launch = [&] {
        while (!failure && inFlight < std::max(1, m_settings.parallelRequests) && next < pendings.size()) {
            Pending &pending = pendings[next++];
            try {
                start(pending);
                watch(pending);
            } catch (...) {
                failure = std::current_exception();
            }
        }
    };
    watch = [&](Pending &pending) {
        ++inFlight;
        QObject::connect(pending.reply, &QNetworkReply::finished, &loop, [&, pendingAddress = &pending] {
            --inFlight;
            try {
                if (!finish(*pendingAddress))
                    watch(*pendingAddress);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
            if (failure)
                stopAll();
            else
                launch();
            if (inFlight == 0)
                loop.quit();
        });
    };
    launch();
    if (inFlight > 0)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (failure)
        std::rethrow_exception(failure);
    // The loop can also end because the thread is told to stop before every
    // answer came: what was asked is then neither answered nor failed.
    if (std::any_of(pendings.begin(), pendings.end(), [](const Pending &pending) { return !pending.response; })) {
        stopAll();
        throw CalDAVError(Kind::cancelled);
    }
    QList<Response> responses;
    responses.reserve(requests.size());
    for (Pending &pending : pendings)
        responses.append(std::move(*pending.response));
    return responses;
}
