#pragma once

#include "ReminderPlanner.h"
#include "TerminalStyle.h"

#include <QByteArray>
#include <QStringList>
#include <QTimeZone>

// What `zedazur reminders` prints of the reminders to come, soonest first:
// a line each with its number, the todo's short id, when it reminds and the
// todo's title with the reminder ("10분 전", "마감일 아침"), or for scripts a
// JSON array of {"at", "id", "title"} and "minutesBefore" or
// "deadlineMorning": true.
namespace UpcomingRemindersView {

QStringList lines(const QList<ReminderPlanner::Upcoming> &upcoming, Instant now, const QTimeZone &zone,
                  const TerminalStyle &style);
QByteArray json(const QList<ReminderPlanner::Upcoming> &upcoming);

} // namespace UpcomingRemindersView
