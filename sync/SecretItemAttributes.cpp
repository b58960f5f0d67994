/*
 * Turns SecretItemAttributes into named text pairs. storedText lists all five in a fixed order,
 * with the tag hex-encoded. queryText filters that list down to what a query compares. displayName
 * picks a readable name.
 */
#include "SecretItemAttributes.h"

#include <algorithm>

namespace {

QString classText(SecretItemKind itemClass)
{
    switch (itemClass) {
    case SecretItemKind::genericPassword:
        return QStringLiteral("generic-password");
    case SecretItemKind::key:
        return QStringLiteral("key");
    case SecretItemKind::certificate:
        return QStringLiteral("certificate");
    }
    // The switch has no default, so every enumerator must return above. Only a value outside the
    // three enumerators gets here.
    Q_UNREACHABLE();
}

} // namespace

QList<std::pair<QString, QString>> SecretItemAttributes::storedText() const
{
    return {
        {QStringLiteral("class"), classText(itemClass)},
        {QStringLiteral("service"), service},
        {QStringLiteral("account"), account},
        {QStringLiteral("label"), label},
        {QStringLiteral("application-tag"), QString::fromLatin1(applicationTag.toHex())},
    };
}

QList<std::pair<QString, QString>> SecretItemAttributes::queryText() const
{
    QList<std::pair<QString, QString>> named = storedText();
    // The class always takes part, so the first entry is never dropped.
    named.erase(std::remove_if(named.begin() + 1, named.end(), [](const auto &attribute) { return attribute.second.isEmpty(); }),
                named.end());
    return named;
}

QString SecretItemAttributes::displayName() const
{
    if (!label.isEmpty())
        return label;
    // When label, service and account are all empty, the result is a single space.
    return service + QLatin1Char(' ') + account;
}
