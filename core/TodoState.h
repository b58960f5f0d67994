#pragma once

#include "TodoItem.h"

#include <QList>

// The ordered in-memory list of todos and the edits the screens make on it.
// Invariants kept by the initializer and every operation: unique ids, items
// normalised for storage, open items before completed ones. An operation
// given an unknown id changes nothing. Assigning `items` directly skips the
// normalisation.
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

    // None when the trimmed title is empty.
    std::optional<TodoItem> add(const QString &title, TodoCategory category,
                                const std::optional<QString> &scheduledDate,
                                std::optional<qint64> startMinute, qint64 durationMinutes,
                                const TodoOrigin &origin);
    // None when the title is empty or the id is already present.
    std::optional<TodoItem> insert(const TodoItem &item);
    void setCompleted(const QUuid &id, bool isCompleted);
    void toggleCompleted(const QUuid &id);
    void update(const QUuid &id, const QString &title);
    void setCategory(const QUuid &id, TodoCategory category);
    // Keeps the given item's own updatedAt.
    void replace(const TodoItem &item);
    void setSchedule(const QUuid &id, const std::optional<QString> &scheduledDate,
                     std::optional<qint64> startMinute, qint64 durationMinutes);
    void markFailed(const QUuid &id);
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
