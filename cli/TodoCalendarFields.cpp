#include "TodoCalendarFields.h"

namespace TodoCalendarFields {

int calendarPriority(TodoPriority priority)
{
    switch (priority) {
    case TodoPriority::critical: return 1;
    case TodoPriority::high: return 3;
    case TodoPriority::normal: return 5;
    case TodoPriority::low: return 9;
    }
    // Only a value outside the enum reaches this; it gets normal's 5.
    return 5;
}

TodoPriority todoPriority(int calendarPriority)
{
    if (calendarPriority == 1)
        return TodoPriority::critical;
    if (calendarPriority >= 2 && calendarPriority <= 4)
        return TodoPriority::high;
    if (calendarPriority >= 6 && calendarPriority <= 9)
        return TodoPriority::low;
    // 5, 0 and anything outside 1 to 9 read as normal.
    return TodoPriority::normal;
}

} // namespace TodoCalendarFields
