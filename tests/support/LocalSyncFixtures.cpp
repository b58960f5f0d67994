#include "LocalSyncFixtures.h"

namespace LocalSyncFixtures {

QUuid uuid(int number)
{
    // The number fills the last group, zero-padded to 12 decimal digits: uuid(7) gives
    // 00000000-0000-4000-8000-000000000007.
    return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(number, 12, 10, QLatin1Char('0')));
}

TodoItem item(int id, const QString &title, Instant updatedAt)
{
    TodoItem::Fields fields;
    fields.id = uuid(id);
    fields.title = title;
    // A fixed creation time means items built with the same id, title and updatedAt compare alike.
    fields.createdAt = 1000;
    fields.updatedAt = updatedAt;
    return TodoItem(std::move(fields));
}

LocalSyncTombstone tombstone(int id, Instant deletedAt, const QString &deviceID)
{
    return {uuid(id), deletedAt, deviceID};
}

LocalSyncDocument document(quint64 revision, const QList<TodoItem> &items, const QList<LocalSyncTombstone> &tombstones)
{
    // Every document carries the current protocol version and macID.
    return {LocalSyncProtocol::currentVersion, revision, macID, items, tombstones};
}

std::vector<std::string> summary(const QList<TodoItem> &items)
{
    std::vector<std::string> lines;
    for (const TodoItem &item : items)
        lines.push_back((QString::number(item.id.toString(QUuid::WithoutBraces).right(12).toInt()) + u':' + item.title).toStdString());
    return lines;
}

} // namespace LocalSyncFixtures

void PrintTo(const LocalSyncTombstone &tombstone, std::ostream *out)
{
    *out << tombstone.id.toString(QUuid::WithoutBraces).toStdString() << " @" << tombstone.deletedAt << " by "
         << tombstone.deviceID.toStdString();
}
