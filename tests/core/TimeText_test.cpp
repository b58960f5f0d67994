#include "TimeText.h"
#include "TodoTestSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QTimeZone seoul("Asia/Seoul");

Instant at(const char *localTime)
{
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODate);
    return InstantClock::fromDateTime(QDateTime(local.date(), local.time(), seoul));
}

TodoItem reminding(const QString &title, const char *day, qint64 startMinute, QList<int> minutesBefore)
{
    TodoItem item = makeTodo(title);
    item.scheduledDate = QString::fromLatin1(day);
    item.startMinute = startMinute;
    TodoReminders reminders;
    reminders.minutesBefore = std::move(minutesBefore);
    return reminders.appliedTo(item);
}

TEST(TimeTextTest, KoreanTextsOfTimeAndReminders)
{
    const struct {
        qint64 minute;
        const char *text;
    } clocks[] = {{0, "오전 12시"}, {9 * 60, "오전 9시"}, {12 * 60, "오후 12시"}, {15 * 60 + 30, "오후 3시 30분"}, {23 * 60 + 59, "오후 11시 59분"}};
    for (const auto &row : clocks)
        EXPECT_EQ(TimeText::clock(row.minute).toStdString(), row.text);
    const struct {
        double seconds;
        const char *text;
    } distances[] = {{20, "지금"}, {600, "10분 후"}, {5400, "1시간 30분 후"}, {7200, "2시간 후"}, {-600, "10분 전"}, {3 * 86400 + 10, "3일 후"}};
    for (const auto &row : distances)
        EXPECT_EQ(TimeText::distance(row.seconds).toStdString(), row.text);

    ReminderPlanner::Due due{reminding(QStringLiteral("회의"), "2026-01-05", 15 * 60, {10}), {at("2026-01-05T14:50:00"), 10}};
    EXPECT_EQ(TimeText::reminderBody(due, at("2026-01-05T14:50:00"), seoul), QStringLiteral("오후 3시 · 10분 후"));
    EXPECT_EQ(TimeText::reminderBody(due, at("2026-01-04T15:00:00"), seoul), QStringLiteral("내일 오후 3시 · 1일 후"));
    due.isMissed = true;
    EXPECT_EQ(TimeText::reminderBody(due, at("2026-01-05T16:00:00"), seoul), QStringLiteral("놓친 알림 · 오후 3시 · 1시간 전"));
    ReminderPlanner::Due deadline{makeTodo(QStringLiteral("보고서")), {at("2026-01-05T09:00:00"), std::nullopt}};
    deadline.todo.deadlineDate = QStringLiteral("2026-01-05");
    EXPECT_EQ(TimeText::reminderBody(deadline, at("2026-01-05T09:00:00"), seoul), QStringLiteral("오늘 마감"));
    EXPECT_EQ(TimeText::missedBody({due, deadline}, at("2026-01-05T16:00:00"), seoul),
              QStringLiteral("회의 (오후 3시 · 1시간 전)\n보고서 (오늘 마감)"));
    EXPECT_EQ(TimeText::reminderSetting(0), QStringLiteral("시작할 때"));
    EXPECT_EQ(TimeText::reminderSetting(60), QStringLiteral("1시간 전"));
    EXPECT_EQ(TimeText::reminderSetting(1440), QStringLiteral("1일 전"));
    EXPECT_EQ(TimeText::reminderSetting(std::nullopt), QStringLiteral("마감일 아침"));
}

TEST(TimeTextTest, KoreanNamesOfRepeatRules)
{
    const QDate monday(2026, 1, 5);
    const struct {
        const char *rule;
        bool fromCompletion;
        const char *text;
    } rows[] = {
        {"FREQ=DAILY", false, "매일"},
        {"FREQ=DAILY;INTERVAL=3", true, "3일마다 · 완료한 날부터"},
        {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR", false, "평일"},
        {"FREQ=WEEKLY", false, "매주 월"},
        {"FREQ=WEEKLY;BYDAY=WE,MO", false, "매주 월, 수"},
        {"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU", false, "격주 화"},
        {"FREQ=WEEKLY;INTERVAL=3;BYDAY=FR;COUNT=4", false, "3주마다 금 · 4번 남음"},
        {"FREQ=MONTHLY;BYMONTHDAY=15", false, "매월 15일"},
        {"FREQ=MONTHLY;BYMONTHDAY=-1;UNTIL=20261231", false, "매월 말일 · 12월 31일까지"},
        {"FREQ=MONTHLY", false, "매월 5일"},
        {"FREQ=MONTHLY;BYDAY=2TU", false, "매월 둘째 화요일"},
        {"FREQ=YEARLY", false, "매년 1월 5일"},
        {"FREQ=DAILY;BYMONTH=3", false, "반복"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.rule);
        TodoRepeat repeat;
        repeat.rule = *RecurrenceRule::parse(QString::fromLatin1(row.rule));
        repeat.fromCompletion = row.fromCompletion;
        EXPECT_EQ(TimeText::repeat(repeat, monday, monday).toStdString(), row.text);
    }
}

} // namespace
