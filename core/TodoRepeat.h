#pragma once

#include "RecurrenceRule.h"
#include "TodoItem.h"

#include <QString>
#include <QUuid>

#include <optional>

// How a todo repeats, kept in its extra field "repeat" so that every reader
// and every sync carries it. The field is an object:
//   "rule"      the RFC 5545 RRULE value (RecurrenceRule); a COUNT counts
//               this occurrence and those after it
//   "from"      "completion" when the next occurrence is counted from the
//               day this one is completed; absent: from its own day
//   "movedFrom" {"day": "YYYY-MM-DD", "startMinute": n}, on an occurrence
//               moved alone ("이 일정만"): the day and start (absent: none)
//               of the series it stands for, from which the series goes on
//   "next"      on a completed occurrence, the id of the one made after it
// Keys it does not know are kept. A field that is not such an object, or
// whose rule is not one of ours, makes no repeat and is left as it is.
struct TodoRepeat {
    static inline const QString extraFieldKey = QStringLiteral("repeat");

    struct Moved {
        QString day;
        std::optional<qint64> startMinute;
        friend bool operator==(const Moved &, const Moved &) = default;
    };

    RecurrenceRule rule;
    bool fromCompletion = false;
    std::optional<Moved> movedFrom;
    std::optional<QUuid> next;
    TodoJSONValue::Object otherKeys;

    // None when the todo does not repeat (as above).
    static std::optional<TodoRepeat> of(const TodoItem &item);

    TodoJSONValue toJSON() const;
    // `item` with this as its field.
    TodoItem appliedTo(TodoItem item) const;
    // `item` without the field.
    static TodoItem removedFrom(TodoItem item);

    friend bool operator==(const TodoRepeat &, const TodoRepeat &) = default;
};
