#pragma once

#include "TodoItem.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QTimeZone>

#include <stdexcept>

// Todos read from an iCalendar document through libical, and merged into
// a todo list by UID. The mapping is TodoCalendarExport's read backwards:
// a date DTSTART is the day, a date-time DTSTART the day and start in
// `zone` (converted from its own zone, UTC or floating as it is); DUE gives
// the deadline day; COMPLETED or STATUS:COMPLETED (or PERCENT-COMPLETE:100)
// completes, STATUS:CANCELLED puts the todo away (archivedAt). Whatever
// cannot be mapped is kept in the todo's extra fields and written back on
// export: other properties (RRULE, LOCATION, other programs' X- properties)
// and components (VALARM). A UID that is not a UUID gives a name-based id,
// the same at every import, and is kept as it was.
namespace TodoCalendarImport {

// A document libical cannot read, with a Korean description.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Reading {
    struct Todo {
        TodoItem item;
        bool hasCreated = false;  // createdAt came from the file
        bool hasModified = false; // updatedAt came from the file
    };
    QList<Todo> todos;
    // One Korean line per kind of thing left out or only partly taken
    // (events, journals, recurrence), with its count.
    QStringList skipped;
};

Reading read(const QByteArray &document, Instant now, const QTimeZone &zone = QTimeZone::systemTimeZone());

struct Merge {
    QList<TodoItem> items;
    int added = 0;
    int changed = 0;
    int unchanged = 0;
    int keptNewer = 0; // changed here after the file's LAST-MODIFIED
};

// New UIDs are appended; a known one replaces the todo with the file's
// fields unless they are the same or the todo was changed here later.
Merge merge(const QList<TodoItem> &current, const QList<Reading::Todo> &imported, Instant now);

} // namespace TodoCalendarImport
