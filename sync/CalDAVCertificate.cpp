#include "CalDAVCertificate.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace CalDAVCertificate {

QString fingerprintOfDer(const QByteArray &der)
{
    return QString::fromLatin1(QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex().toUpper());
}

std::optional<QString> normalized(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[:\\s]"));
    static const QRegularExpression digits(QStringLiteral("^[0-9A-F]{64}$"));
    QString compact = text.toUpper();
    compact.remove(separators);
    return digits.match(compact).hasMatch() ? std::optional(compact) : std::nullopt;
}

QString displayed(const QString &fingerprint)
{
    QStringList pairs;
    for (qsizetype i = 0; i < fingerprint.size(); i += 2)
        pairs.append(fingerprint.mid(i, 2));
    return pairs.join(u':');
}

} // namespace CalDAVCertificate
