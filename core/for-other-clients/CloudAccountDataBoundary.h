#pragma once

#include "TodoItem.h"

#include <QList>
#include <QString>

#include <optional>

// Which local todos may follow a user into a cloud account. Pure functions.
namespace CloudAccountDataBoundary {

// The items unchanged, or the empty list when they belong to another account
// (`previousOwnerID` present and not exactly `signingInAccountID`).
QList<TodoItem> localItemsForReconcile(const QList<TodoItem> &items, const std::optional<QString> &previousOwnerID,
                                       const QString &signingInAccountID);

// The account identifier as lower-case canonical UUID text, after trimming
// white space and line breaks; none for anything that is not a UUID in
// canonical 8-4-4-4-12 form (any letter case).
std::optional<QString> normalizedAccountID(const std::optional<QString> &accountID);

} // namespace CloudAccountDataBoundary
