#pragma once

#include "TodoPriority.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <optional>

// What the calendar export and import agree on: the names of our own
// X- properties, the extra fields that hold what a calendar file carried
// as it was, the value forms both write and read, and the priority scale.
namespace TodoCalendarFields {

// Exact instants, as the todo file's bit-pattern digits, beside the
// whole-second CREATED and LAST-MODIFIED other programs read.
inline constexpr char createdAt[] = "X-ZEDAZUR-CREATED-AT";
inline constexpr char updatedAt[] = "X-ZEDAZUR-UPDATED-AT";
inline constexpr char lastFailedAt[] = "X-ZEDAZUR-LAST-FAILED-AT";
inline constexpr char archivedAt[] = "X-ZEDAZUR-ARCHIVED-AT";
inline constexpr char category[] = "X-ZEDAZUR-CATEGORY";
inline constexpr char pinned[] = "X-ZEDAZUR-PINNED";
inline constexpr char origin[] = "X-ZEDAZUR-ORIGIN";
inline constexpr char failedCount[] = "X-ZEDAZUR-FAILED-COUNT";
// A start time without a day, and a duration where DURATION may not stand
// (beside DUE, or without DTSTART).
inline constexpr char startMinute[] = "X-ZEDAZUR-START-MINUTE";
inline constexpr char durationMinutes[] = "X-ZEDAZUR-DURATION-MINUTES";
// Stored day texts that are not calendar days, kept as written.
inline constexpr char scheduledDate[] = "X-ZEDAZUR-SCHEDULED-DATE";
inline constexpr char deadlineDate[] = "X-ZEDAZUR-DEADLINE-DATE";
// A project that is an empty text rather than none.
inline constexpr char emptyProject[] = "X-ZEDAZUR-EMPTY-PROJECT";
// A title, notes or project holding what iCalendar text cannot (a carriage
// return, a control character), exactly, as a JSON string; read only while
// SUMMARY, DESCRIPTION or CATEGORIES still say what it was written beside.
inline constexpr char exactTitle[] = "X-ZEDAZUR-TITLE";
inline constexpr char exactNotes[] = "X-ZEDAZUR-NOTES";
inline constexpr char exactProject[] = "X-ZEDAZUR-PROJECT";
// The todo's other extra fields as one compact JSON object.
inline constexpr char extraFields[] = "X-ZEDAZUR-EXTRA-FIELDS";
// Every name above starts so; another X-ZEDAZUR- property is kept as any
// other program's.
inline constexpr char ownPrefix[] = "X-ZEDAZUR-";

// Extra fields of an imported todo, all exactly as the file had them:
// "icalUID", the UID when it is not the upper-case form of the id;
// "icalProperties", the content lines (unfolded) the mapping does not take
// as they stand: properties it does not read, written back as they are,
// and the file's own form of one it reads (PRIORITY:2, STATUS:IN-PROCESS,
// DTSTART;TZID=America/New_York:…), written back instead of the export's
// own while it still reads as the todo; "icalComponents", the components
// inside the VTODO (VALARM), each as its text; "icalOccurrences", the
// VTODOs of the same UID with a RECURRENCE-ID (exceptions of a recurring
// todo), each as its text, written back after it.
inline constexpr char uidField[] = "icalUID";
inline constexpr char propertiesField[] = "icalProperties";
inline constexpr char componentsField[] = "icalComponents";
inline constexpr char occurrencesField[] = "icalOccurrences";

// The standard properties the import reads into a todo's fields, in the
// order the export writes them; -1 for any other name. A kept line of one
// of them is written back only while it reads as the todo, and kept lines
// are in this order, then the others as the file had them, so a round trip
// keeps them the same.
int mappedOrder(const QString &upperName);

// The title of a todo whose VTODO has no SUMMARY; such a todo is exported
// without one again.
QString untitled();

// PRIORITY 1 (highest) to 9: critical 1, high 3, normal 5, low 9; read
// back 1 critical, 2–4 high, 5 and 0 (undefined) normal, 6–9 low.
int calendarPriority(TodoPriority priority);
TodoPriority todoPriority(int calendarPriority);

// The zone a TZID names in the system's zone database: the id itself, the
// IANA zone of a Windows name ("W. Europe Standard Time"), or the last
// "Area/City" of a prefixed id ("/mozilla.org/20050126_1/Europe/Berlin").
// None for a name it does not know.
std::optional<QTimeZone> knownZone(const QString &tzid);
// The instant of a local time in `zone` (LocalDay::atLocalTime); a time or
// a day the zone skipped is moved forward by the gap, as the zone's rules
// say.
QDateTime atLocalTime(QDate day, QTime time, const QTimeZone &zone);

// DATE and DATE-TIME values (RFC 5545, 3.3.4 and 3.3.5).
struct DateTimeValue {
    QDate day;
    std::optional<QTime> time; // none for a DATE
    bool utc = false;          // "Z"
};
std::optional<DateTimeValue> dateTimeValue(const QString &text);
QString dateText(QDate day);                 // YYYYMMDD
QString localTimeText(QDate day, QTime time); // YYYYMMDDTHHMMSS
// YYYYMMDDTHHMMSSZ of the whole second; none outside the years 1 to 9999.
std::optional<QString> utcText(const QDateTime &utc);

// DURATION values in whole minutes, 64 bits wide (seconds are dropped).
std::optional<qint64> minutesOfDuration(const QString &text);
QString durationText(qint64 minutes);

} // namespace TodoCalendarFields
