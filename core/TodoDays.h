#pragma once

#include "TodoItem.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// A run of consecutive calendar days as the screens and the tool show todos
// by (a week, a month's grid), and which of them a todo's day falls on. Days
// are LocalDay's calendar days in the zone given (the system zone, read at
// each call, by default), so a daylight-saving change inside the run moves
// nothing. Weeks run Monday to Sunday.
class TodoDays
{
public:
    // `days` consecutive, in order.
    explicit TodoDays(QList<QDate> days, const QTimeZone &zone = QTimeZone::systemTimeZone());
    // Monday to Sunday of the week containing `day`.
    static TodoDays week(QDate day, const QTimeZone &zone = QTimeZone::systemTimeZone());
    // The day's LocalDay string ("2026-12-14"), the key todos are scheduled by.
    static QString key(QDate day, const QTimeZone &zone = QTimeZone::systemTimeZone());

    const QList<QDate> &days() const { return m_days; }
    // Which day a todo's day string names: its index in days(); none for a
    // day outside the run, and for none.
    std::optional<qsizetype> indexOf(const std::optional<QString> &day) const;
    // The todos of each day: those scheduled on it and, with `deadlines`,
    // those due on it; each todo once a day, in the list's order. One pass.
    // `Item` is TodoItem or a pointer to one.
    template <typename Item>
    QList<QList<Item>> todosByDay(const QList<Item> &items, bool deadlines = false) const;

private:
    static const TodoItem &todoOf(const TodoItem &item) { return item; }
    static const TodoItem &todoOf(const TodoItem *item) { return *item; }

    QList<QDate> m_days;
    QHash<QString, qsizetype> m_indexOf;
    QString m_first;
    QString m_last;
};

template <typename Item>
QList<QList<Item>> TodoDays::todosByDay(const QList<Item> &items, bool deadlines) const
{
    QList<QList<Item>> byDay(m_days.size());
    for (const Item &item : items) {
        const TodoItem &todo = todoOf(item);
        const std::optional<qsizetype> scheduled = indexOf(todo.scheduledDate);
        if (scheduled)
            byDay[*scheduled].append(item);
        const std::optional<qsizetype> due = deadlines ? indexOf(todo.deadlineDate) : std::nullopt;
        if (due && due != scheduled)
            byDay[*due].append(item);
    }
    return byDay;
}
