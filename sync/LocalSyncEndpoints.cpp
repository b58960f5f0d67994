#include "LocalSyncEndpoints.h"

#include "LocalSyncCodec.h"
#include "LocalSyncLimits.h"
#include "LocalSyncMergeError.h"
#include "LocalSyncProtocol.h"
#include "LocalSyncRequestReader.h"
#include "LocalSyncSecurity.h"
#include "MobileSyncCredentials.h"
#include "TodoCodingError.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString pairInfoPath = QStringLiteral("/pair-info");
const QString pairPath = QStringLiteral("/pair");
const QString todosPath = QStringLiteral("/todos");
const QString getMethod = QStringLiteral("GET");
// A proof is an HMAC-SHA256 tag.
constexpr qsizetype proofByteCount = 32;
const QString postMethod = QStringLiteral("POST");

QByteArray compactJSON(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Exactly `byteCount` bytes written as canonical standard Base64 (padded, no
// other characters), as the phone sends them.
std::optional<QByteArray> decodedBase64(const QString &text, qsizetype byteCount)
{
    // Characters outside Latin-1 become '?' here, which is why the round trip back to a QString is
    // compared with the original text below.
    const QByteArray ascii = text.toLatin1();
    const auto decoded = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    // Refuses decoding errors, a wrong length and any non-canonical spelling, since re-encoding
    // must give the same bytes; a 32-byte proof must be exactly 44 characters ending in one '='.
    if (!decoded || decoded.decoded.size() != byteCount || decoded.decoded.toBase64() != ascii
        || QString::fromLatin1(ascii) != text)
        return std::nullopt;
    return decoded.decoded;
}

// Every key is required and must hold a string. Read with the sync codec:
// Qt's JSON reader drops a U+FEFF that starts a string, and the proof is
// over the whole name the phone sent.
std::optional<LocalSyncPairRequest> decodedPairRequest(const QByteArray &body)
{
    try {
        return LocalSyncCodec::decode<LocalSyncPairRequest>(body);
    } catch (const TodoCodingError &) {
        return std::nullopt;
    }
}

} // namespace

LocalSyncEndpoints::LocalSyncEndpoints(std::shared_ptr<MobileSyncCredentials> credentials,
                                       DevicePairedHandler onDevicePaired)
    : m_credentials(std::move(credentials)), m_onDevicePaired(std::move(onDevicePaired))
{
}

// The token and version are checked here, before the body is read, and again in route(); only a
// request passing them gets the push limit.
LocalSyncEndpoints::Admission LocalSyncEndpoints::admission(const RequestHead &head) const
{
    if (head.path == todosPath && !refusedSyncRequest(head))
        return {true, LocalSyncLimits::maximumPushBodyBytes};
    return {false, LocalSyncRequestReader::unauthenticatedBodyLimit(head)};
}

LocalSyncEndpoints::Route LocalSyncEndpoints::route(const RequestHead &head, const QByteArray &body,
                                                    const QString &clientAddress) const
{
    if (head.path == pairInfoPath) {
        if (head.method != getMethod)
            return LocalSyncResponse::empty(LocalSyncResponse::methodNotAllowed);
        return pairInfo(clientAddress);
    }
    if (head.path == pairPath) {
        if (head.method != postMethod)
            return LocalSyncResponse::empty(LocalSyncResponse::methodNotAllowed);
        // Pairing is handed back rather than answered, because it derives a key.
        return PairDevice{body, clientAddress};
    }
    if (head.path == todosPath) {
        if (head.method != getMethod && head.method != postMethod)
            return LocalSyncResponse::empty(LocalSyncResponse::methodNotAllowed);
        if (std::optional<LocalSyncResponse> refusal = refusedSyncRequest(head))
            return *refusal;
        if (head.method == getMethod)
            return FetchTodos{};
        return pushTodos(body);
    }
    return LocalSyncResponse::empty(LocalSyncResponse::notFound);
}

LocalSyncResponse LocalSyncEndpoints::pairInfo(const QString &clientAddress) const
{
    // No nonce means no pairing window is open for this address; the answer is a bare 401.
    const std::optional<QByteArray> nonce = m_credentials->currentPairingNonce(clientAddress);
    if (!nonce)
        return LocalSyncResponse::empty(LocalSyncResponse::unauthorized);
    return LocalSyncResponse::json(LocalSyncResponse::ok,
                                   compactJSON({
                                       {QLatin1StringView("nonce"), QString::fromLatin1(nonce->toBase64())},
                                       {QLatin1StringView("protocolVersion"), LocalSyncProtocol::currentVersion},
                                       {QLatin1StringView("kdfIterations"), LocalSyncSecurity::pairingKDFIterations},
                                   }));
}

LocalSyncResponse LocalSyncEndpoints::pair(const PairDevice &pairDevice) const
{
    const QByteArray &body = pairDevice.body;
    // Every refusal below is this same empty 401, so the phone cannot tell which check failed.
    const LocalSyncResponse refused = LocalSyncResponse::empty(LocalSyncResponse::unauthorized);
    // Malformed requests are refused without counting as a failed attempt.
    const std::optional<LocalSyncPairRequest> request = body.isEmpty() ? std::nullopt : decodedPairRequest(body);
    // A name that normalization would change is refused rather than normalized, because the proof
    // covers the name exactly as sent.
    if (!request || request->deviceName != LocalSyncSecurity::normalizedDeviceName(request->deviceName))
        return refused;
    const std::optional<QByteArray> nonce = decodedBase64(request->nonce, LocalSyncSecurity::pairingNonceByteCount);
    const std::optional<QByteArray> clientProof = decodedBase64(request->clientProof, proofByteCount);
    if (!nonce || !clientProof)
        return refused;

    // Only a request that got this far reaches the credentials, which receive the address so that
    // they can tell attempts from different addresses apart.
    const std::optional<MobileSyncPairingAcceptance> acceptance =
        m_credentials->consumePairingProof(*nonce, request->deviceName, *clientProof, pairDevice.clientAddress);
    if (!acceptance)
        return refused;
    const QByteArray response = compactJSON({
        {QLatin1StringView("token"), acceptance->token},
        {QLatin1StringView("protocolVersion"), LocalSyncProtocol::currentVersion},
        {QLatin1StringView("serverProof"), QString::fromLatin1(acceptance->serverProof.toBase64())},
    });
    // Not called on any refusal, only once the proof was accepted.
    if (m_onDevicePaired)
        m_onDevicePaired(request->deviceName);
    return LocalSyncResponse::json(LocalSyncResponse::ok, response);
}

std::optional<LocalSyncResponse> LocalSyncEndpoints::refusedSyncRequest(const RequestHead &head) const
{
    static const QString bearerPrefix = QStringLiteral("Bearer ");
    // Header names are looked up in lower case, hence the lowering of the version header's name
    // below.
    const std::optional<QString> authorization = head.header(QStringLiteral("authorization"));
    // The token is checked first, so a client without it gets 401 whatever version it sends.
    if (!authorization || !authorization->startsWith(bearerPrefix)
        || !m_credentials->acceptsToken(authorization->mid(bearerPrefix.size())))
        return LocalSyncResponse::empty(LocalSyncResponse::unauthorized);
    const std::optional<QString> version = head.header(QString::fromLatin1(LocalSyncProtocol::versionHeader).toLower());
    // Compared as decimal text: a missing header or "03" for version 3 both fail and get
    // upgradeRequired.
    if (version != QString::number(LocalSyncProtocol::currentVersion))
        return LocalSyncResponse::upgradeRequired();
    return std::nullopt;
}

LocalSyncEndpoints::Route LocalSyncEndpoints::pushTodos(const QByteArray &body) const
{
    if (body.isEmpty())
        return LocalSyncResponse::empty(LocalSyncResponse::badRequest);
    LocalSyncPushRequest request;
    try {
        request = LocalSyncCodec::decode<LocalSyncPushRequest>(body);
        // validate() may throw LocalSyncMergeError; only its incompatibleProtocol kind is answered
        // upgradeRequired, every other kind 400.
        request.validate();
    } catch (const TodoCodingError &) {
        return LocalSyncResponse::empty(LocalSyncResponse::badRequest);
    } catch (const LocalSyncMergeError &error) {
        if (error.kind() == LocalSyncMergeError::Kind::incompatibleProtocol)
            return LocalSyncResponse::upgradeRequired();
        return LocalSyncResponse::empty(LocalSyncResponse::badRequest);
    }
    // A todo needs a title (one of white space only is none), as everywhere
    // a todo is made here.
    if (std::any_of(request.items.begin(), request.items.end(), [](const TodoItem &item) { return item.title.isEmpty(); }))
        return LocalSyncResponse::empty(LocalSyncResponse::badRequest);
    // The request is decoded and validated here on the worker thread; applying it is left to the
    // caller.
    return PushTodos{std::move(request)};
}
