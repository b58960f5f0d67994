#include "LocalSyncPeerClient.h"

#include "LocalSyncCodec.h"
#include "LocalSyncPeerError.h"
#include "LocalSyncProtocol.h"
#include "LocalSyncSecurity.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>

namespace {

using Kind = LocalSyncPeerError::Kind;
using Response = LocalSyncPeerConnection::Response;

[[noreturn]] void failResponse(const QString &reason)
{
    // Every malformed answer ends up here as protocolViolation; because it is noreturn, callers
    // never continue with a value that failed its check.
    throw LocalSyncPeerError(Kind::protocolViolation, QStringLiteral("서버의 응답을 이해하지 못했어요: %1").arg(reason));
}

// A status every route may answer that is not the route's own success.
[[noreturn]] void failStatus(int status)
{
    // Maps a status to an error kind; any status not listed becomes unexpectedStatus. A 503 only
    // reaches this point after retryingWhileBusy has used up its retries, which is why the message
    // cites maximumBusyRetries.
    switch (status) {
    case 401:
        throw LocalSyncPeerError(Kind::unauthorized,
                                 QStringLiteral("서버가 이 기기의 연결을 받아 주지 않아요. 'zedazur peer pair'로 다시 연결해 주세요."));
    case 413:
        throw LocalSyncPeerError(Kind::tooLarge,
                                 QStringLiteral("보낼 할 일 목록이 너무 커서 서버가 받지 않았어요 (413). 완료한 할 일을 "
                                                "정리한 뒤 다시 보내 주세요."));
    case 426:
        throw LocalSyncPeerError(Kind::upgradeRequired,
                                 QStringLiteral("서버가 다른 동기화 프로토콜 버전을 요구해요."));
    case 503:
        throw LocalSyncPeerError(Kind::serverBusy,
                                 QStringLiteral("서버의 할 일 파일이 계속 바뀌고 있어 %1번 다시 보냈지만 처리되지 않았어요 "
                                                "(503). 잠시 뒤 다시 해 주세요.")
                                     .arg(LocalSyncPeerClient::maximumBusyRetries));
    default:
        throw LocalSyncPeerError(Kind::unexpectedStatus, QStringLiteral("서버가 %1 상태로 응답했어요.").arg(status));
    }
}

QJsonObject jsonObject(const QByteArray &body)
{
    QJsonParseError error{};
    // A parse error and a valid document whose top level is an array or a scalar are both
    // rejected.
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        failResponse(QStringLiteral("JSON 객체가 아니에요"));
    return document.object();
}

QString requiredString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        failResponse(QStringLiteral("\"%1\" 값이 없어요").arg(key));
    return value.toString();
}

qint64 requiredInteger(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    // The -1 default only applies to non-numbers, and the isDouble test below rejects those
    // anyway.
    const double number = value.toDouble(-1);
    // Checked before converting: a double beyond qint64 has no conversion.
    constexpr double limit = 0x1p63;
    // The range test also rejects NaN, because every comparison with NaN is false. For example,
    // 3.5 fails the trunc test, and 9.3e18 fails the range test because it is above 2^63 (about
    // 9.22e18).
    if (!value.isDouble() || !(number >= -limit && number < limit) || number != std::trunc(number))
        failResponse(QStringLiteral("\"%1\" 값이 정수가 아니에요").arg(key));
    return static_cast<qint64>(number);
}

// Standard Base64 of exactly `count` bytes.
QByteArray requiredBytes(const QJsonObject &object, const QString &key, qsizetype count)
{
    // With AbortOnBase64DecodingErrors, an invalid character fails the decode instead of being
    // skipped. The size test then rejects a well-formed value of the wrong length, such as 31
    // bytes where 32 are required.
    const auto decoded = QByteArray::fromBase64Encoding(requiredString(object, key).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != count)
        failResponse(QStringLiteral("\"%1\" 값이 %2바이트의 Base64가 아니에요").arg(key).arg(count));
    return decoded.decoded;
}

void requireProtocolVersion(const QJsonObject &object)
{
    // A version mismatch in the body is reported exactly as if the server had answered 426, so the
    // caller gets upgradeRequired either way.
    if (requiredInteger(object, QStringLiteral("protocolVersion")) != LocalSyncProtocol::currentVersion)
        failStatus(426);
}

// The pause a 503 asks for: whole seconds from "Retry-After", 1 to 30.
std::chrono::seconds retryPause(const Response &response)
{
    bool isNumber = false;
    // Header names in a Response are lower-case, so the lookup uses "retry-after". A non-numeric
    // value such as an HTTP date gives 1 second. The clamp turns "0" into 1 and "120" into 30.
    const int seconds = response.headers.value("retry-after").trimmed().toInt(&isNumber);
    return std::chrono::seconds(isNumber ? std::clamp(seconds, 1, 30) : 1);
}

// Runs `exchange` again after the pause each 503 asks for, at most
// maximumBusyRetries times, and returns the last response.
template <typename Exchange>
Response retryingWhileBusy(Exchange &&exchange)
{
    // With maximumBusyRetries at 3, up to four exchanges are sent. A fourth 503 is returned as it
    // is, and the callers pass it to failStatus, which throws serverBusy.
    for (int retries = 0;; ++retries) {
        Response response = exchange();
        if (response.status != 503 || retries == LocalSyncPeerClient::maximumBusyRetries)
            return response;
        std::this_thread::sleep_for(retryPause(response));
    }
}

LocalSyncDocument decodedDocument(const Response &response)
{
    try {
        // Any exception from decoding or from validate() becomes protocolViolation, carrying the
        // exception's text.
        LocalSyncDocument document = LocalSyncCodec::decode<LocalSyncDocument>(response.body);
        document.validate();
        return document;
    } catch (const std::exception &error) {
        failResponse(QStringLiteral("동기화 문서가 올바르지 않아요 (%1)").arg(QString::fromUtf8(error.what())));
    }
}

} // namespace

LocalSyncPeerClient::LocalSyncPeerClient(LocalSyncPeerEndpoint endpoint, std::chrono::milliseconds timeout)
    : m_endpoint(std::move(endpoint)), m_timeout(timeout)
{
}

bool LocalSyncPeerClient::isUsableToken(const QString &token)
{
    // The character test admits only 0x21 to 0x7e. It excludes spaces, control characters and
    // non-ASCII, so toLatin1 in the Authorization header can neither lose characters nor insert a
    // line break.
    if (token.isEmpty() || token.size() > 1024)
        return false;
    return std::all_of(token.begin(), token.end(), [](QChar c) { return c.unicode() > 0x20 && c.unicode() < 0x7f; });
}

std::pair<std::unique_ptr<LocalSyncPeerConnection>, QByteArray>
LocalSyncPeerClient::openVerified(const std::optional<QByteArray> &expectedPin) const
{
    std::unique_ptr<LocalSyncPeerConnection> connection = LocalSyncPeerConnection::open(m_endpoint, m_timeout);
    // validatedLeafCertificatePin yields nothing when the certificate is not acceptable; the pin
    // it yields is what later connections must match.
    const std::optional<QByteArray> pin = LocalSyncSecurity::validatedLeafCertificatePin({connection->peerCertificate()});
    if (!pin) {
        throw LocalSyncPeerError(Kind::invalidCertificate,
                                 QStringLiteral("서버 인증서가 올바르지 않거나 유효 기간이 아니에요. 연결하지 않았어요."));
    }
    // The comparison is constant-time. A mismatch is thrown before the caller gets the connection,
    // so no request is written on it; the message shows the presented pin in hex.
    if (expectedPin && !LocalSyncSecurity::constantTimeEquals(*pin, *expectedPin)) {
        throw LocalSyncPeerError(Kind::certificatePinMismatch,
                                 QStringLiteral("서버 인증서가 연결할 때 확인한 것과 달라요 (%1). 다른 기기일 수 있어 "
                                                "아무것도 보내지 않았어요. 같은 서버가 맞다면 다시 연결해 주세요.")
                                     .arg(LocalSyncSecurity::hexadecimalCertificatePin(*pin)));
    }
    return {std::move(connection), *pin};
}

LocalSyncPeerClient::Pairing LocalSyncPeerClient::pair(const QString &code, const QString &deviceName,
                                                       const std::optional<QByteArray> &expectedPin) const
{
    using namespace LocalSyncSecurity;
    // Without expectedPin, the certificate on this first connection becomes the binding for the
    // rest of pairing. The key derivation and both proofs use this pin.
    auto [infoConnection, pin] = openVerified(expectedPin);
    const Response info = infoConnection->exchange("GET", "/pair-info", {});
    // Closed before the proof's connection is opened, since every exchange ends with "Connection:
    // close".
    infoConnection.reset();
    // On this route, 401 means that no pairing code is open; it does not mean a bad token, so the
    // generic unauthorized message is not used.
    if (info.status == 401) {
        throw LocalSyncPeerError(Kind::pairingRefused,
                                 QStringLiteral("서버에 열린 연결 코드가 없어요. 코드가 만료되었거나 이미 쓰였거나, 여러 번 "
                                                "틀려 잠시 막혔을 수 있어요."));
    }
    if (info.status != 200)
        failStatus(info.status);
    const QJsonObject infoObject = jsonObject(info.body);
    requireProtocolVersion(infoObject);
    // The iteration count must equal the client's constant exactly; a server asking for either
    // more or fewer iterations is refused.
    if (requiredInteger(infoObject, QStringLiteral("kdfIterations")) != pairingKDFIterations)
        failResponse(QStringLiteral("키 유도 반복 횟수가 %1이 아니에요").arg(pairingKDFIterations));
    const QByteArray nonce = requiredBytes(infoObject, QStringLiteral("nonce"), pairingNonceByteCount);

    // derivePairingKey yields nothing for a code it rejects. This is reported as pairingRefused
    // without contacting "/pair".
    const std::optional<QByteArray> key = derivePairingKey(code, nonce, pin);
    if (!key)
        throw LocalSyncPeerError(Kind::pairingRefused, QStringLiteral("연결 코드는 숫자 10자리여야 해요."));
    const QByteArray proof = clientProof(*key, nonce, pin, deviceName);
    const QByteArray request = QJsonDocument(QJsonObject{
                                                 {QStringLiteral("nonce"), QString::fromLatin1(nonce.toBase64())},
                                                 {QStringLiteral("deviceName"), deviceName},
                                                 {QStringLiteral("clientProof"), QString::fromLatin1(proof.toBase64())},
                                             })
                                   .toJson(QJsonDocument::Compact);

    // The proof goes only to the server whose certificate the key is bound
    // to; a server busy with other attempts says so (503), and is asked again.
    const Response answer = retryingWhileBusy([&] {
        // The proof's connection must present the pin taken from the "/pair-info" connection. The
        // temporary connection lives only until this full expression ends.
        return openVerified(pin).first->exchange("POST", "/pair", {{"Content-Type", "application/json"}}, request);
    });
    if (answer.status == 401) {
        QString text = QStringLiteral("서버가 연결을 거절했어요. 코드가 틀렸거나 만료되었거나 이미 쓰였을 수 있고, 다섯 번 "
                                      "틀리면 1분 동안 막혀요.");
        // The hint about the device name is added only when normalising would change the name that
        // was sent.
        if (normalizedDeviceName(deviceName) != deviceName)
            text += QStringLiteral(" 기기 이름은 앞뒤 공백 없이 80자 이하여야 해요.");
        throw LocalSyncPeerError(Kind::pairingRefused, text);
    }
    if (answer.status != 200)
        failStatus(answer.status);
    const QJsonObject answerObject = jsonObject(answer.body);
    requireProtocolVersion(answerObject);
    const QString token = requiredString(answerObject, QStringLiteral("token"));
    const QByteArray presentedProof = requiredBytes(answerObject, QStringLiteral("serverProof"), 32);
    // The server proof is checked before the token's format, so a server that does not know the
    // code gets serverProofMismatch whatever token it sent.
    if (!constantTimeEquals(serverProof(*key, nonce, pin, deviceName, proof, token), presentedProof)) {
        throw LocalSyncPeerError(Kind::serverProofMismatch,
                                 QStringLiteral("서버가 같은 연결 코드를 안다는 증명이 맞지 않아요. 연결하지 않았어요."));
    }
    if (!isUsableToken(token))
        failResponse(QStringLiteral("토큰 형식이 올바르지 않아요"));
    return {token, pin};
}

LocalSyncPeerConnection::Response LocalSyncPeerClient::syncRequest(const QByteArray &certificatePin,
                                                                   const QString &token, const QByteArray &method,
                                                                   const QByteArray &body) const
{
    // A stored token that cannot go in a header is reported as 401 (unauthorized) without opening
    // any connection.
    if (!isUsableToken(token))
        failStatus(401);
    QMap<QByteArray, QByteArray> headers{
        {"Authorization", "Bearer " + token.toLatin1()},
        {LocalSyncProtocol::versionHeader, QByteArray::number(LocalSyncProtocol::currentVersion)},
    };
    // A GET passes an empty body, so only a POST is given a Content-Type.
    if (!body.isEmpty())
        headers.insert("Content-Type", "application/json");
    // Every retry opens a new connection and checks the pin kept at pairing again.
    return retryingWhileBusy([&] { return openVerified(certificatePin).first->exchange(method, "/todos", headers, body); });
}

LocalSyncDocument LocalSyncPeerClient::fetchTodos(const QByteArray &certificatePin, const QString &token) const
{
    const Response response = syncRequest(certificatePin, token, "GET", {});
    if (response.status != 200)
        failStatus(response.status);
    return decodedDocument(response);
}

LocalSyncPeerClient::PushOutcome LocalSyncPeerClient::pushTodos(const QByteArray &certificatePin,
                                                                const QString &token,
                                                                const LocalSyncPushRequest &request) const
{
    const Response response = syncRequest(certificatePin, token, "POST", LocalSyncCodec::encode(request));
    // 409 is not a failure here, because a 409 answer also carries a document. accepted tells the
    // caller which case it got.
    if (response.status != 200 && response.status != 409)
        failStatus(response.status);
    return {response.status == 200, decodedDocument(response)};
}
