#include "TodoItem.h"

#include "TodoFieldLimits.h"

#include <algorithm>
#include <array>

namespace TodoItemRules {

std::optional<qint64> clampedStartMinute(std::optional<qint64> minute)
{
    if (!minute)
        return std::nullopt;
    // Out-of-range minutes are pulled to the day's bounds: -10 becomes 0 and 2000 becomes 1439; a
    // missing start stays missing.
    return std::clamp<qint64>(*minute, 0, lastMinuteOfDay);
}

qint64 clampedDuration(qint64 minutes)
{
    // Shorter durations, zero and negatives included, are raised: 3 gives 5, while 45 stays 45.
    return std::max(minutes, minimumDurationMinutes);
}

} // namespace TodoItemRules

// An item built without updatedAt takes createdAt, so it reads as last changed when it was made.
TodoItem::TodoItem(Fields fields)
    : id(fields.id)
    , title(TodoFieldLimits::normalizedTitle(fields.title))
    , isCompleted(fields.isCompleted)
    , createdAt(fields.createdAt)
    , category(fields.category)
    , scheduledDate(std::move(fields.scheduledDate))
    , startMinute(TodoItemRules::clampedStartMinute(fields.startMinute))
    , durationMinutes(TodoItemRules::clampedDuration(fields.durationMinutes))
    , deadlineDate(std::move(fields.deadlineDate))
    , project(TodoFieldLimits::limited(fields.project, TodoFieldLimits::project))
    , notes(TodoFieldLimits::limited(fields.notes, TodoFieldLimits::notes))
    , priority(fields.priority)
    , isPinned(fields.isPinned)
    , origin(std::move(fields.origin))
    , failedCount(std::max<qint64>(fields.failedCount, 0))
    , lastFailedAt(fields.lastFailedAt)
    , archivedAt(fields.archivedAt)
    , updatedAt(fields.updatedAt.value_or(fields.createdAt))
    , extraFields(std::move(fields.extraFields))
{
    // removeIf detaches even an empty map, which would give every item a
    // map of its own.
    if (!extraFields.isEmpty())
        extraFields.removeIf([](const auto &entry) { return isReservedKey(entry.key()); });
}

TodoItem TodoItem::normalizedForStorage() const
{
    // Only title, project and notes are re-applied; a startMinute, durationMinutes or failedCount
    // assigned directly keeps whatever was assigned.
    TodoItem copy = *this;
    copy.title = TodoFieldLimits::normalizedTitle(title);
    copy.project = TodoFieldLimits::limited(project, TodoFieldLimits::project);
    copy.notes = TodoFieldLimits::limited(notes, TodoFieldLimits::notes);
    return copy;
}

namespace {

bool identicalDates(std::optional<Instant> a, std::optional<Instant> b)
{
    // Two missing instants match; a missing and a present one never do.
    return a.has_value() == b.has_value() && (!a || InstantClock::isIdentical(*a, *b));
}

} // namespace

const TodoItem *itemWithID(const QList<TodoItem> &items, const QUuid &id)
{
    const auto found = std::find_if(items.begin(), items.end(), [&id](const TodoItem &item) { return item.id == id; });
    // With repeated ids the first match wins; the pointer goes into `items` and holds only while
    // the list is not changed.
    return found == items.end() ? nullptr : &*found;
}

bool operator==(const TodoItem &a, const TodoItem &b)
{
    return a.id == b.id && a.title == b.title && a.isCompleted == b.isCompleted
        && InstantClock::isIdentical(a.createdAt, b.createdAt) && a.category == b.category
        && a.scheduledDate == b.scheduledDate && a.startMinute == b.startMinute
        && a.durationMinutes == b.durationMinutes && a.deadlineDate == b.deadlineDate && a.project == b.project
        && a.notes == b.notes && a.priority == b.priority && a.isPinned == b.isPinned && a.origin == b.origin
        && a.failedCount == b.failedCount && identicalDates(a.lastFailedAt, b.lastFailedAt)
        && identicalDates(a.archivedAt, b.archivedAt) && InstantClock::isIdentical(a.updatedAt, b.updatedAt)
        && a.extraFields == b.extraFields;
}

bool TodoItem::isReservedKey(const QString &key)
{
    // Eighteen names are the item's fields; deletedAt is no field but is reserved too, so it never
    // survives among extra fields.
    static const std::array<QStringView, 19> reserved{
        u"id", u"title", u"isCompleted", u"createdAt", u"category", u"scheduledDate",
        u"startMinute", u"durationMinutes", u"deadlineDate", u"project", u"notes",
        u"priority", u"isPinned", u"origin", u"failedCount", u"lastFailedAt",
        u"archivedAt", u"updatedAt", u"deletedAt"};
    return std::find(reserved.begin(), reserved.end(), key) != reserved.end();
}
