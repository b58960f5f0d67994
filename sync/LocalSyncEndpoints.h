#pragma once

#include "DiagnosticSink.h"
#include "LocalSyncPushRequest.h"
#include "LocalSyncResponse.h"
#include "RequestHead.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <variant>

class MobileSyncCredentials;

// The request side of the sync routes: routing, bearer authentication, the
// protocol-version gate, pairing and the decoding of pushes. Everything here
// runs on the server's worker threads. route() answers at once, or hands
// back the work that answers: a pairing attempt (one PBKDF2 derivation, which
// the server runs one at a time so it never holds up other connections) or a
// fetch or push for LocalSyncStorage on the main thread.
//
// Routes: GET "/pair-info", POST "/pair", GET and POST "/todos"; another
// method on those paths is 405, any other path 404.
class LocalSyncEndpoints
{
public:
    using DevicePairedHandler = std::function<void(const QString &deviceName)>;

    struct PairDevice {
        QByteArray body; // at most 4096 bytes, checked by the reader
        QString clientAddress; // failed attempts are counted per address
        friend bool operator==(const PairDevice &, const PairDevice &) = default;
    };
    struct FetchTodos {
        friend bool operator==(const FetchTodos &, const FetchTodos &) = default;
    };
    struct PushTodos {
        LocalSyncPushRequest request; // decoded and validated
        friend bool operator==(const PushTodos &, const PushTodos &) = default;
    };
    // Either the answer itself or the work that produces it.
    using Route = std::variant<LocalSyncResponse, PairDevice, FetchTodos, PushTodos>;

    // `onDevicePaired` is called on a worker thread after a pairing was
    // accepted, before its response is sent; it may be empty.
    LocalSyncEndpoints(std::shared_ptr<MobileSyncCredentials> credentials, DevicePairedHandler onDevicePaired);

    // What a request may bring, decided from its head before the body is
    // read: a sync request with the stored token and version may push a
    // whole list; anything else is held to the small limits.
    struct Admission {
        bool authenticated = false;
        qint64 maximumBodyBytes = 0;
    };
    Admission admission(const RequestHead &head) const;

    // Any thread; quick. Errors are not caught here; see answeringErrors.
    // `clientAddress` is where the request came from (pairing counts
    // failures per address).
    Route route(const RequestHead &head, const QByteArray &body, const QString &clientAddress = {}) const;
    // Any thread. Checks a pairing request and its proof: 200 with the token
    // and the server's proof (after onDevicePaired), else an empty 401 that
    // never tells why. Derives the pairing key when a window is open (~0.2 s).
    LocalSyncResponse pair(const PairDevice &request) const;

    // The one place where an error inside a request becomes its status code:
    // whatever `body` throws is answered with an empty 500 and reported
    // through `diagnostics` as one line, its cause first ("LocalSyncServer:
    // <error> (answered 500)"); the connection and the server carry on.
    template <typename Result, typename Body>
    static Result answeringErrors(const DiagnosticSink &diagnostics, Body &&body) noexcept
    {
        QString cause;
        try {
            return body();
        } catch (const std::exception &error) {
            cause = QString::fromUtf8(error.what());
        } catch (...) {
            cause = QStringLiteral("unknown error");
        }
        diagnostics(QStringLiteral("LocalSyncServer: %1 (answered 500)").arg(cause));
        return LocalSyncResponse::empty(LocalSyncResponse::internalServerError);
    }

private:
    LocalSyncResponse pairInfo(const QString &clientAddress) const;
    // Nothing when the request carries the stored token and version 3.
    std::optional<LocalSyncResponse> refusedSyncRequest(const RequestHead &head) const;
    Route pushTodos(const QByteArray &body) const;

    const std::shared_ptr<MobileSyncCredentials> m_credentials;
    const DevicePairedHandler m_onDevicePaired;
};
