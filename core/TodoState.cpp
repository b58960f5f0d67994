#include "TodoState.h"

#include "TodoFieldLimits.h"

#include "UuidHash.h"

#include <algorithm>
#include <bit>
#include <vector>
#include <limits>

namespace {

bool needsStringNormalising(const TodoItem &item)
{
    const auto paddedOrLong = [](const QString &text, qsizetype limit) {
        return text.size() > limit || (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()));
    };
    return paddedOrLong(item.title, TodoFieldLimits::title)
        || (item.project && item.project->size() > TodoFieldLimits::project)
        || (item.notes && item.notes->size() > TodoFieldLimits::notes);
}

bool hasDuplicateIDs(const QList<TodoItem> &items)
{
    // Open addressing in a flat table at most half full, seeded hash: no
    // allocation per id, and no sort.
    const size_t capacity = std::bit_ceil(static_cast<size_t>(items.size()) * 2 + 1);
    std::vector<const QUuid *> slots(capacity, nullptr);
    for (const TodoItem &item : items) {
        for (size_t slot = UuidHash()(item.id) & (capacity - 1);; slot = (slot + 1) & (capacity - 1)) {
            if (!slots[slot]) {
                slots[slot] = &item.id;
                break;
            }
            if (*slots[slot] == item.id)
                return true;
        }
    }
    return false;
}

} // namespace

TodoState::TodoState(const QList<TodoItem> &input)
    : items(input) // shared until something needs changing
{
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (needsStringNormalising(items.at(i)))
            items[i] = items.at(i).normalizedForStorage();
    }
    if (hasDuplicateIDs(items))
        keepNewestOfEachID();
    moveCompletedLast();
}

void TodoState::keepNewestOfEachID()
{
    UuidMap<qsizetype> slotByID;
    slotByID.reserve(static_cast<size_t>(items.size()));
    QList<TodoItem> unique;
    unique.reserve(items.size());
    for (const TodoItem &item : std::as_const(items)) {
        const auto [seen, isNew] = slotByID.try_emplace(item.id, unique.size());
        if (isNew)
            unique.append(item);
        else if (item.updatedAt >= unique[seen->second].updatedAt)
            unique[seen->second] = item;
    }
    items = std::move(unique);
}

qsizetype TodoState::activeCount() const
{
    return std::count_if(items.begin(), items.end(),
                         [](const TodoItem &item) { return !item.isCompleted && !item.archivedAt; });
}

QString TodoState::bubbleText() const
{
    const qsizetype count = activeCount();
    if (count > 0)
        return QStringLiteral("할 일 %1개 있어요").arg(count);
    return QStringLiteral("다 했어요!");
}

std::optional<TodoItem> TodoState::add(const QString &title, TodoCategory category,
                                       const std::optional<QString> &scheduledDate,
                                       std::optional<qint64> startMinute, qint64 durationMinutes,
                                       const TodoOrigin &origin, Instant now)
{
    const QString normalized = TodoFieldLimits::normalizedTitle(title);
    if (normalized.isEmpty())
        return std::nullopt;
    return insert(TodoItem({
        .id = QUuid::createUuid(),
        .title = normalized,
        .isCompleted = false,
        .createdAt = now,
        .category = category,
        .scheduledDate = scheduledDate,
        .startMinute = startMinute,
        .durationMinutes = durationMinutes,
        .priority = TodoPriority::normal,
        .isPinned = false,
        .origin = origin,
        .failedCount = 0,
    }));
}

std::optional<TodoItem> TodoState::insert(const TodoItem &item)
{
    TodoItem normalized = item.normalizedForStorage();
    if (normalized.title.isEmpty() || this->item(normalized.id))
        return std::nullopt;
    items.append(normalized);
    moveCompletedLast();
    return normalized;
}

void TodoState::setCompleted(const QUuid &id, bool isCompleted, Instant now)
{
    TodoItem *item = find(id);
    if (!item)
        return;
    item->isCompleted = isCompleted;
    item->updatedAt = now;
    moveCompletedLast();
}

void TodoState::toggleCompleted(const QUuid &id, Instant now)
{
    if (const TodoItem *found = item(id))
        setCompleted(id, !found->isCompleted, now);
}

void TodoState::update(const QUuid &id, const QString &title, Instant now)
{
    TodoItem *item = find(id);
    const QString normalized = TodoFieldLimits::normalizedTitle(title);
    if (!item || normalized.isEmpty())
        return;
    item->title = normalized;
    item->updatedAt = now;
}

void TodoState::setCategory(const QUuid &id, TodoCategory category, Instant now)
{
    TodoItem *item = find(id);
    if (!item)
        return;
    item->category = category;
    item->updatedAt = now;
    moveCompletedLast();
}

void TodoState::replace(const TodoItem &replacement)
{
    TodoItem *item = find(replacement.id);
    if (!item)
        return;
    *item = replacement.normalizedForStorage();
    moveCompletedLast();
}

void TodoState::setSchedule(const QUuid &id, const std::optional<QString> &scheduledDate,
                            std::optional<qint64> startMinute, qint64 durationMinutes, Instant now)
{
    TodoItem *item = find(id);
    if (!item)
        return;
    item->scheduledDate = scheduledDate;
    item->startMinute = TodoItemRules::clampedStartMinute(startMinute);
    item->durationMinutes = TodoItemRules::clampedDuration(durationMinutes);
    item->updatedAt = now;
}

void TodoState::markFailed(const QUuid &id, Instant now)
{
    TodoItem *item = find(id);
    if (!item)
        return;
    if (item->failedCount < std::numeric_limits<qint64>::max())
        ++item->failedCount;
    item->lastFailedAt = now;
    item->updatedAt = now;
}

void TodoState::edit(const QUuid &id, const Edit &edit, Instant now)
{
    const TodoItem *found = item(id);
    if (!found)
        return;
    // A copy: the edits below may move the list's storage.
    const TodoItem before = *found;
    if (edit.title)
        update(id, *edit.title, now);
    if (edit.scheduledDate || edit.startMinute) {
        setSchedule(id, edit.scheduledDate.value_or(before.scheduledDate),
                    edit.startMinute.value_or(before.startMinute), before.durationMinutes, now);
    }
    if (edit.category)
        setCategory(id, *edit.category, now);
    TodoItem edited = *item(id);
    edited.priority = edit.priority.value_or(edited.priority);
    edited.deadlineDate = edit.deadlineDate.value_or(edited.deadlineDate);
    edited.project = edit.project.value_or(edited.project);
    edited.notes = edit.notes.value_or(edited.notes);
    edited.isPinned = edit.isPinned.value_or(edited.isPinned);
    if (edited != *item(id)) {
        edited.updatedAt = now;
        replace(edited);
    }
}

void TodoState::remove(const QUuid &id)
{
    items.removeIf([&id](const TodoItem &item) { return item.id == id; });
}

void TodoState::move(const QUuid &id, qsizetype destination)
{
    const TodoItem *found = itemWithID(items, id);
    if (!found)
        return;
    const qsizetype index = found - items.constData();
    TodoItem moving = items.takeAt(index);
    const qsizetype adjusted = index < destination ? destination - 1 : destination;
    items.insert(std::clamp<qsizetype>(adjusted, 0, items.size()), std::move(moving));
    moveCompletedLast();
}

const TodoItem *TodoState::item(const QUuid &id) const
{
    return itemWithID(items, id);
}

TodoItem *TodoState::find(const QUuid &id)
{
    // Look up read-only first: the list may be shared, and taking a
    // writable pointer detaches it, which only an edit should cost.
    const TodoItem *found = std::as_const(*this).item(id);
    return found ? &items[found - items.constData()] : nullptr;
}

void TodoState::moveCompletedLast()
{
    const auto isOpen = [](const TodoItem &item) { return !item.isCompleted; };
    if (!std::is_partitioned(items.cbegin(), items.cend(), isOpen))
        std::stable_partition(items.begin(), items.end(), isOpen);
}
