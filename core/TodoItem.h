#pragma once

#include "Instant.h"
#include "TodoCategory.h"
#include "TodoJSONValue.h"
#include "TodoOrigin.h"
#include "TodoPriority.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// One todo. A plain value identified by `id`; two items are equal when all
// nineteen fields are equal, instants by their bit pattern (as they are
// stored), so every item equals itself. `id` and `createdAt` never change after creation.
// Assigning a field directly skips normalisation: lists re-apply it through
// normalizedForStorage().
struct TodoItem {
    using ExtraFields = TodoJSONValue::Object;

    // The initializer's arguments, in field order; `updatedAt` may be left out.
    struct Fields {
        QUuid id;
        QString title;
        bool isCompleted = false;
        Instant createdAt = 0;
        TodoCategory category = TodoCategory::general;
        std::optional<QString> scheduledDate;
        std::optional<qint64> startMinute;
        qint64 durationMinutes = 30;
        std::optional<QString> deadlineDate;
        std::optional<QString> project;
        std::optional<QString> notes;
        TodoPriority priority = TodoPriority::normal;
        bool isPinned = false;
        TodoOrigin origin = TodoOrigin::manual();
        qint64 failedCount = 0;
        std::optional<Instant> lastFailedAt;
        std::optional<Instant> archivedAt;
        std::optional<Instant> updatedAt;
        ExtraFields extraFields;
    };

    // Normalises: title trimmed and limited, start minute clamped to a day,
    // duration at least 5, project and notes limited, failure count not
    // negative, updatedAt defaulting to createdAt, reserved keys dropped
    // from extraFields.
    explicit TodoItem(Fields fields);
    TodoItem() : TodoItem(Fields{}) {}

    // A copy with the string normalisation (title, project, notes) re-applied.
    TodoItem normalizedForStorage() const;

    // The JSON keys of the record; none of them is ever kept in extraFields.
    static bool isReservedKey(const QString &key);

    QUuid id;
    QString title;
    bool isCompleted;
    Instant createdAt;
    TodoCategory category;
    std::optional<QString> scheduledDate;
    std::optional<qint64> startMinute;
    qint64 durationMinutes;
    std::optional<QString> deadlineDate;
    std::optional<QString> project;
    std::optional<QString> notes;
    TodoPriority priority;
    bool isPinned;
    TodoOrigin origin;
    qint64 failedCount;
    std::optional<Instant> lastFailedAt;
    std::optional<Instant> archivedAt;
    Instant updatedAt;
    ExtraFields extraFields;

    friend bool operator==(const TodoItem &, const TodoItem &);
};

// The item of `items` with `id`, or null.
const TodoItem *itemWithID(const QList<TodoItem> &items, const QUuid &id);

namespace TodoItemRules {
inline constexpr qint64 minimumDurationMinutes = 5;
inline constexpr qint64 lastMinuteOfDay = 1439;
std::optional<qint64> clampedStartMinute(std::optional<qint64> minute);
qint64 clampedDuration(qint64 minutes);
} // namespace TodoItemRules
