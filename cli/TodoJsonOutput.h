#pragma once

#include "TodoItem.h"

#include <QByteArray>
#include <QList>

// The JSON the tool prints for scripts (`--json`): the todo file's keys and
// extra fields, sorted, except that instants ("createdAt", "updatedAt",
// "lastFailedAt", "archivedAt") are ISO 8601 UTC texts with milliseconds
// ("2026-12-14T00:30:00.000Z") and days stay "YYYY-MM-DD".
namespace TodoJsonOutput {

// One pretty-printed object.
QByteArray object(const TodoItem &item);
// A pretty-printed array of objects.
QByteArray array(const QList<const TodoItem *> &items);
// An instant as the objects put it: "2026-12-14T00:30:00.000Z".
QString isoInstant(Instant instant);

} // namespace TodoJsonOutput
