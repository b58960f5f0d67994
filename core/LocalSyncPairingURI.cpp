/*
 * Parses and prints the pairing text a QR code carries: the scheme, a colon, the version, a
 * question mark, then name=value parameters joined by &. parse trims the input, checks the scheme
 * case-insensitively and the version exactly, and percent-decodes each value. It collects up to
 * maximumHostCount numeric hosts and exactly one port, pin and code, and ignores unknown names. It
 * then validates each value and throws ParseError with a user-facing message on any failure.
 * text() writes the same form back, hosts first, with values unencoded.
 */
#include "LocalSyncPairingURI.h"

#include "LocalSyncSecurity.h"

#include <QUrl>

#include <algorithm>

#include <arpa/inet.h>

#include <optional>

namespace {

using ParseError = LocalSyncPairingURI::ParseError;

[[noreturn]] void refuse(const QString &what)
{
    throw ParseError(QStringLiteral("연결 QR 코드가 잘렸거나 올바르지 않아요: %1").arg(what));
}

bool isNumericAddress(const QString &host)
{
    // Only literal IPv4 or IPv6 addresses pass; host names are refused. The buffer is sized for an
    // IPv6 address, the larger of the two.
    const QByteArray text = host.toLatin1();
    unsigned char buffer[16];
    // inet_pton reads up to the first NUL: "127.0.0.1%00evil" would pass.
    return host.size() == text.size() && !text.contains('\0') &&
           (inet_pton(AF_INET, text.constData(), buffer) == 1 || inet_pton(AF_INET6, text.constData(), buffer) == 1);
}

QByteArray pinFromHex(const QString &text)
{
    static const QString digits = QStringLiteral("0123456789abcdef");
    // Accepts only lower-case hex of exactly twice certificatePinByteCount characters. Upper-case
    // digits are refused, not folded.
    const bool wellFormed = text.size() == 2 * LocalSyncSecurity::certificatePinByteCount &&
                            std::all_of(text.begin(), text.end(), [](QChar c) { return digits.contains(c); });
    if (!wellFormed)
        refuse(QStringLiteral("인증서 핀(pin)은 소문자 16진수 64자여야 해요"));
    return QByteArray::fromHex(text.toLatin1());
}

quint16 portFromText(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok, 10);
    // A leading '+', as in "+443", is refused by hand. The range check refuses 0 and anything
    // above 65535.
    if (!ok || port < 1 || port > 65535 || text.startsWith(u'+'))
        refuse(QStringLiteral("포트(port)는 1에서 65535 사이여야 해요"));
    return static_cast<quint16>(port);
}

// Sets a parameter that may appear once.
void setOnce(std::optional<QString> &field, const QString &name, const QString &value)
{
    // A second port, pin or code is an error rather than an override. Hosts do not go through here
    // and may repeat.
    if (field)
        refuse(QStringLiteral("%1 값이 두 번 있어요").arg(name));
    field = value;
}

} // namespace

LocalSyncPairingURI::ParseError::ParseError(const QString &description)
    : std::runtime_error(description.toStdString())
{
}

bool LocalSyncPairingURI::looksLikePairingURI(const QString &text)
{
    return text.trimmed().startsWith(scheme + u':', Qt::CaseInsensitive);
}

LocalSyncPairingURI LocalSyncPairingURI::parse(const QString &input)
{
    const QString text = input.trimmed();
    if (!looksLikePairingURI(text))
        throw ParseError(QStringLiteral("연결 QR 코드가 아니에요 (%1:로 시작해야 해요).").arg(scheme));
    const QString rest = text.mid(scheme.size() + 1);
    const qsizetype question = rest.indexOf(u'?');
    // With no '?', question is -1 and left() returns all of rest. So a version with no parameters
    // still has its version checked before the missing parameters are reported.
    const QString uriVersion = rest.left(question);
    if (uriVersion.isEmpty())
        refuse(QStringLiteral("형식 버전이 없어요"));
    if (uriVersion != version) {
        throw ParseError(
            QStringLiteral("이 연결 QR 코드는 다른 형식 버전(%1)이에요. 프로그램을 업데이트해 주세요.").arg(uriVersion));
    }
    if (question < 0)
        refuse(QStringLiteral("연결 정보가 없어요"));

    LocalSyncPairingURI uri;
    std::optional<QString> port, pin, code;
    for (const QString &parameter : rest.mid(question + 1).split(u'&')) {
        const qsizetype equals = parameter.indexOf(u'=');
        // Refuses a part with no '=' or with an empty name, including the empty part that
        // "a=1&&b=2" produces.
        if (equals <= 0)
            refuse(QStringLiteral("'%1'은 이름=값 형식이 아니에요").arg(parameter));
        const QString name = parameter.left(equals);
        const QString written = parameter.mid(equals + 1);
        // Values are percent-decoded before any check; names are compared as written.
        const QString value = QUrl::fromPercentEncoding(written.toUtf8());
        if (name == QStringLiteral("host")) {
            // Named as written: decoded, a NUL would end the message.
            if (!isNumericAddress(value))
                refuse(QStringLiteral("주소(host) '%1'는 IP 주소가 아니에요").arg(written));
            // Checked before appending, so at most maximumHostCount hosts are kept.
            if (uri.hosts.size() == maximumHostCount)
                refuse(QStringLiteral("주소(host)가 %1개를 넘어요").arg(maximumHostCount));
            uri.hosts.append(value);
        } else if (name == QStringLiteral("port")) {
            setOnce(port, name, value);
        } else if (name == QStringLiteral("pin")) {
            setOnce(pin, name, value);
        } else if (name == QStringLiteral("code")) {
            setOnce(code, name, value);
        }
    }
    if (uri.hosts.isEmpty())
        refuse(QStringLiteral("주소(host)가 없어요"));
    // Reports the first missing value in the order port, pin, code.
    if (!port || !pin || !code)
        refuse(QStringLiteral("%1 값이 없어요").arg(!port ? QStringLiteral("port") : !pin ? QStringLiteral("pin") : QStringLiteral("code")));
    uri.port = portFromText(*port);
    uri.certificatePin = pinFromHex(*pin);
    if (!LocalSyncSecurity::isValidPairingCode(*code))
        refuse(QStringLiteral("연결 코드(code)는 숫자 10자리여야 해요"));
    uri.code = *code;
    return uri;
}

QString LocalSyncPairingURI::text() const
{
    QStringList parameters;
    for (const QString &host : hosts)
        parameters.append(QStringLiteral("host=") + host);
    parameters.append(QStringLiteral("port=%1").arg(port));
    parameters.append(QStringLiteral("pin=") + LocalSyncSecurity::hexadecimalCertificatePin(certificatePin));
    parameters.append(QStringLiteral("code=") + code);
    // Hosts are written as stored, without percent-encoding. Numeric addresses hold no '&', '=' or
    // '%', so they read back unchanged.
    return scheme + u':' + version + u'?' + parameters.join(u'&');
}
