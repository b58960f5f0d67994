#pragma once

#include "Instant.h"
#include "ReminderPlanner.h"
#include "TodoRepeat.h"

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <optional>

// Korean texts about time that the desktop program and the tool share: the
// time of day, distances in time, reminders and repeat rules.
namespace TimeText {

// "오전 9시", "오후 3시 30분", "오전 12시" (midnight), "오후 12시" (noon).
QString clock(qint64 minuteOfDay);
// How far `seconds` is from now: "지금" under a minute, else "10분 후",
// "1시간 30분 후", "2일 후" (and "… 전" for the past).
QString distance(double seconds);
// A day as seen from `today`: "오늘", "내일", "어제", else "3월 5일"
// (with the year, "2027년 3월 5일", when it is another year).
QString day(QDate day, QDate today);

// A reminder as the notification tells it, for `due` delivered at `now`:
// its summary is the todo's title; the body "오후 3시 · 10분 후" (the start
// and how far it is; the day first when it is not today), "오늘 마감" for a
// deadline's morning, preceded by "놓친 알림 · " when it was missed.
QString reminderBody(const ReminderPlanner::Due &due, Instant now, const QTimeZone &zone);
// One notification for several missed reminders: "놓친 알림 3개" and one
// line per todo ("오후 3시 회의"), at most five, then "외 2개".
QString missedSummary(qsizetype count);
QString missedBody(const QList<ReminderPlanner::Due> &missed, Instant now, const QTimeZone &zone);
// A reminder setting: "시작할 때", "10분 전", "1시간 전", "1일 전", "마감일 아침".
QString reminderSetting(std::optional<int> minutesBefore);

// A repeat as the screens and the tool name it: "매일", "평일", "매주 월, 수",
// "격주 화", "3주마다 금", "매월 15일", "매월 말일", "매월 둘째 화요일",
// "매년 3월 5일", "3일마다"; then, each after " · ", "완료한 날부터",
// "5번 남음" (COUNT), "12월 31일까지" (UNTIL). `seriesDay` names the day of a
// rule that takes it from the series (FREQ=WEEKLY alone is "매주 월" when the
// series is on a Monday). A rule beyond these words is "반복".
QString repeat(const TodoRepeat &repeat, std::optional<QDate> seriesDay, QDate today);

} // namespace TimeText
