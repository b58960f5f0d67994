#pragma once

#include "TodoItem.h"

#include <QList>

// The ordered in-memory list of todos and the edits the screens make on it.
// Invariants kept by the initializer and every operation: unique ids, items
// normalised for storage, open items before completed ones. An operation
// given an unknown id changes nothing. Operations that stamp a time take
// the current instant as `now` (one reading of the caller's clock, so that
// every field one operation stamps carries the same instant). Assigning
// `items` directly skips the normalisation.
struct TodoState {
    TodoState() = default;
    // Normalises each item, keeps one item per id (the newest `updatedAt`,
    // a tie going to the later one, at the first one's position), and moves
    // completed items last.
    explicit TodoState(const QList<TodoItem> &items);

    QList<TodoItem> items;

    // Items neither completed nor archived.
    qsizetype activeCount() const;
    QString bubbleText() const;

    // The fields edit() sets; an absent member leaves its field as it is,
    // and for the optional fields an inner none clears the field.
    struct Edit {
        std::optional<QString> title;
        std::optional<std::optional<QString>> scheduledDate;
        std::optional<std::optional<qint64>> startMinute;
        std::optional<TodoCategory> category;
        std::optional<TodoPriority> priority;
        std::optional<std::optional<QString>> deadlineDate;
        std::optional<std::optional<QString>> project;
        std::optional<std::optional<QString>> notes;
        std::optional<bool> isPinned;
    };

    // None when the trimmed title is empty. createdAt and updatedAt are `now`.
    std::optional<TodoItem> add(const QString &title, TodoCategory category,
                                const std::optional<QString> &scheduledDate,
                                std::optional<qint64> startMinute, qint64 durationMinutes,
                                const TodoOrigin &origin, Instant now);
    // None when the title is empty or the id is already present.
    std::optional<TodoItem> insert(const TodoItem &item);
    void setCompleted(const QUuid &id, bool isCompleted, Instant now);
    void toggleCompleted(const QUuid &id, Instant now);
    void update(const QUuid &id, const QString &title, Instant now);
    void setCategory(const QUuid &id, TodoCategory category, Instant now);
    // Keeps the given item's own updatedAt.
    void replace(const TodoItem &item);
    void setSchedule(const QUuid &id, const std::optional<QString> &scheduledDate,
                     std::optional<qint64> startMinute, qint64 durationMinutes, Instant now);
    // lastFailedAt and updatedAt are both `now`.
    void markFailed(const QUuid &id, Instant now);
    // Several fields at once, as the command-line tool edits them: the title
    // as update() sets it, the day and start as setSchedule() (keeping the
    // duration), the category as setCategory(), each stamping updatedAt even
    // when its value stays the same; the other fields stamp it only when
    // they change the item.
    void edit(const QUuid &id, const Edit &edit, Instant now);
    void remove(const QUuid &id); // `delete`, a reserved word in C++
    // Places the item before the one now at `destination` (the list's length
    // means the end), then restores completed-last order.
    void move(const QUuid &id, qsizetype destination);

    const TodoItem *item(const QUuid &id) const;

    friend bool operator==(const TodoState &, const TodoState &) = default;

private:
    TodoItem *find(const QUuid &id);
    void keepNewestOfEachID();
    void moveCompletedLast();
};
