#pragma once

#include "TodoItem.h"

#include <QList>
#include <QString>
#include <QTimeZone>

// When a todo reminds, kept in its extra field "reminders" so that every
// reader and every sync carries it. The field is an object:
//   "minutesBefore"   [10, 0]: minutes before its start (0: at the start),
//                     for a todo with a day and a start time
//   "deadlineMorning" true: on its deadline's day, at the hour the computer
//                     is set to (9시 unless changed)
// Keys it does not know are kept; entries that are not whole minutes from 0
// to four weeks are left out when read.
struct TodoReminders {
    static inline const QString extraFieldKey = QStringLiteral("reminders");
    static constexpr int maximumMinutesBefore = 4 * 7 * 24 * 60;

    // Ascending, without repeats.
    QList<int> minutesBefore;
    bool onDeadlineMorning = false;
    TodoJSONValue::Object otherKeys;

    bool isEmpty() const { return minutesBefore.isEmpty() && !onDeadlineMorning; }

    // The todo's reminders; empty when it has none (or an unreadable field).
    static TodoReminders of(const TodoItem &item);
    // `item` with this as its field; without the field when this is empty
    // and knows no other keys.
    TodoItem appliedTo(TodoItem item) const;

    // One reminder's moment.
    struct Moment {
        Instant at;
        // Minutes before the start, or none for the deadline's morning.
        std::optional<int> minutesBefore;
        friend bool operator==(const Moment &, const Moment &) = default;
    };
    // When `item`'s reminders are due, in time order (one per instant), in
    // `zone`: its start (day and start minute) less each "minutesBefore";
    // its deadline day at `deadlineHour`:00. Whatever the todo lacks (no
    // start time, no deadline, a day that is no day) gives no moment.
    static QList<Moment> moments(const TodoItem &item, int deadlineHour, const QTimeZone &zone);
    // When the todo starts in `zone`; none without a day and a start time.
    static std::optional<Instant> startOf(const TodoItem &item, const QTimeZone &zone);

    friend bool operator==(const TodoReminders &, const TodoReminders &) = default;
};
