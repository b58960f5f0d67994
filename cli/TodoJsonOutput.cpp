#include "TodoJsonOutput.h"

#include "TodoItemCoding.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QString isoInstant(Instant instant)
{
    return InstantClock::toDateTime(instant).toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

namespace TodoJsonOutput {

QJsonObject object(const TodoItem &item)
{
    QJsonObject json = TodoItemCoding::encode(item);
    json.insert(QStringLiteral("createdAt"), isoInstant(item.createdAt));
    json.insert(QStringLiteral("updatedAt"), isoInstant(item.updatedAt));
    if (item.lastFailedAt)
        json.insert(QStringLiteral("lastFailedAt"), isoInstant(*item.lastFailedAt));
    if (item.archivedAt)
        json.insert(QStringLiteral("archivedAt"), isoInstant(*item.archivedAt));
    return json;
}

QByteArray array(const QList<const TodoItem *> &items)
{
    QJsonArray list;
    for (const TodoItem *item : items)
        list.append(object(*item));
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

} // namespace TodoJsonOutput
