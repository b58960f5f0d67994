#pragma once

#include "TodoReminders.h"

#include <QString>
#include <QStringList>

#include <optional>

// The words a person types for --remind: 정각 (or 시작, 시작할 때: at the
// start), "10분전", "10분 전", "1시간전", "1일전", 하루전, 10m, 1h, 1d (before
// the start), and 마감 (or 마감일, 마감일 아침, deadline: on the deadline's
// morning); several may be given at once, separated by commas.
namespace ReminderExpression {

// The reminders the words name; none for anything else.
std::optional<TodoReminders> parse(const QString &text);

// The words --remind offers (for the completions and the help).
QStringList examples();

} // namespace ReminderExpression
