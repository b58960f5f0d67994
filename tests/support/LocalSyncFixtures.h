#pragma once

#include "LocalSyncDocument.h"
#include "LocalSyncTombstone.h"
#include "TodoItem.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <ostream>
#include <string>
#include <vector>

// Small builders for sync records in tests.
namespace LocalSyncFixtures {

inline const QString macID = QStringLiteral("mac-0123456789abcdef0123456789abcdef");
inline const QString phoneID = QStringLiteral("phone-1");

// "00000000-0000-0000-0000-0000000000NN"-style ids from a small number.
QUuid uuid(int number);
// A todo with the given id, title and updatedAt; everything else fixed.
TodoItem item(int id, const QString &title, Instant updatedAt);
LocalSyncTombstone tombstone(int id, Instant deletedAt, const QString &deviceID = phoneID);
LocalSyncDocument document(quint64 revision, const QList<TodoItem> &items,
                           const QList<LocalSyncTombstone> &tombstones = {});
// "id:title" of each item, for readable comparisons.
std::vector<std::string> summary(const QList<TodoItem> &items);

} // namespace LocalSyncFixtures

void PrintTo(const LocalSyncTombstone &tombstone, std::ostream *out);
