#pragma once

#include "TodoPriority.h"

// What the calendar export and import agree on: the names of our own
// X- properties, the extra fields that hold what a calendar file carried
// and we cannot map, and the priority scale.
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
// The todo's other extra fields as one compact JSON object.
inline constexpr char extraFields[] = "X-ZEDAZUR-EXTRA-FIELDS";

// Extra fields of an imported todo: the original UID when it was not a
// UUID, and the properties and components we do not map, as iCalendar text.
inline constexpr char uidField[] = "icalUID";
inline constexpr char propertiesField[] = "icalProperties";
inline constexpr char componentsField[] = "icalComponents";

// PRIORITY 1 (highest) to 9: critical 1, high 3, normal 5, low 9; read
// back 1 critical, 2–4 high, 5 and 0 (undefined) normal, 6–9 low.
int calendarPriority(TodoPriority priority);
TodoPriority todoPriority(int calendarPriority);

} // namespace TodoCalendarFields
