#pragma once

#include "TodoItem.h"

#include <QByteArray>
#include <QList>
#include <QTimeZone>

// Todos as an iCalendar (RFC 5545) document of VTODOs, written by libical:
// UID from the id, SUMMARY, DESCRIPTION, DTSTART (a date, or a local
// date-time in `zone` with its VTIMEZONE for the years used; UTC when the
// zone is UTC), DURATION, DUE (a date), PRIORITY, STATUS and COMPLETED,
// CATEGORIES from the project, CREATED and LAST-MODIFIED, and our other
// fields in X-ZEDAZUR- properties (TodoCalendarFields) so that importing
// the file again gives the same todos. Properties an earlier import kept
// are written back as they came.
namespace TodoCalendarExport {

QByteArray document(const QList<TodoItem> &items, Instant now,
                    const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace TodoCalendarExport
