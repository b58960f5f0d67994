#include "CloudAccountDataBoundary.h"

#include "TodoFieldLimits.h"

#include <QRegularExpression>

namespace CloudAccountDataBoundary {

QList<TodoItem> localItemsForReconcile(const QList<TodoItem> &items, const std::optional<QString> &previousOwnerID,
                                       const QString &signingInAccountID)
{
    // Compared exactly, with neither id normalised, so a difference in letter case counts as
    // another account.
    if (previousOwnerID && *previousOwnerID != signingInAccountID)
        return {};
    return items;
}

std::optional<QString> normalizedAccountID(const std::optional<QString> &accountID)
{
    if (!accountID)
        return std::nullopt;
    static const QRegularExpression canonicalUUID(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}")));
    // Trimmed before matching; the anchored pattern rejects anything else around the UUID.
    const QString candidate = TodoFieldLimits::trimmed(*accountID);
    if (!canonicalUUID.match(candidate).hasMatch())
        return std::nullopt;
    return candidate.toLower();
}

} // namespace CloudAccountDataBoundary
