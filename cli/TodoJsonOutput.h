#pragma once

#include "TodoItem.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

// The JSON the tool prints for scripts (`--json`): the todo file's keys and
// extra fields, except that instants ("createdAt", "updatedAt",
// "lastFailedAt", "archivedAt") are ISO 8601 UTC texts with milliseconds
// ("2026-12-14T00:30:00.000Z") and days stay "YYYY-MM-DD".
namespace TodoJsonOutput {

QJsonObject object(const TodoItem &item);
// A pretty-printed array, keys sorted.
QByteArray array(const QList<const TodoItem *> &items);

} // namespace TodoJsonOutput
