#pragma once

#include "CommandLineOptions.h"
#include "TodoItem.h"

#include <QDate>

// The reminder and repeat options of `add` and `edit`:
//   --remind WORDS   the todo's reminders, replacing those it had
//                    (ReminderExpression; the option may be given again,
//                    or the words separated by commas)
//   --no-remind      none
//   --repeat WORDS   how it repeats (RepeatExpression)
//   --until DAY      the last day it repeats on
//   --times N        how many times it comes, this one included
//   --no-repeat      it does not repeat
// Reminders set here before the start need a day and a start time, the
// deadline's one a deadline (those a todo keeps when its time goes stay,
// silent). A repeating todo without any day is given today.
namespace TodoTimeOptions {

// Whether any of them is given.
bool isGiven(const CommandLine::Options &options);

// `item` with the options applied; throws UsageError naming what is wrong.
TodoItem applied(TodoItem item, const CommandLine::Options &options, QDate today);

} // namespace TodoTimeOptions
