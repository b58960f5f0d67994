/*
 * Formats times, distances, days, reminders and recurrence rules as short Korean phrases. Private
 * helpers name weekdays, days of the month and intervals; ruleWords combines them per frequency
 * and returns empty when a rule mixes parts its phrases cannot say, and repeat then falls back to
 * a generic word. reminderBody chooses between a start time, a deadline and a plain reminder, and
 * missedBody reuses it for up to five missed reminders.
 */
#include "TimeText.h"

#include "LocalDay.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace TimeText {
namespace {

// Indexed by weekday number minus one, Monday first, as QDate::dayOfWeek and the Weekday day
// values 1 to 7 count.
const QStringList weekdayNames{QStringLiteral("월"), QStringLiteral("화"), QStringLiteral("수"), QStringLiteral("목"),
                               QStringLiteral("금"), QStringLiteral("토"), QStringLiteral("일")};
// Indexed by a positive ordinal minus one, so it covers ordinals 1 to 5.
const QStringList ordinalNames{QStringLiteral("첫째"), QStringLiteral("둘째"), QStringLiteral("셋째"),
                               QStringLiteral("넷째"), QStringLiteral("다섯째")};

QString weekdays(const QList<RecurrenceRule::Weekday> &days)
{
    QStringList names;
    // Walks days 1 to 7 instead of the list, so names come out Monday first and once each whatever
    // the list's order; only entries with ordinal 0 match.
    for (int day = 1; day <= 7; ++day) {
        if (days.contains(RecurrenceRule::Weekday{0, day}))
            names.append(weekdayNames[day - 1]);
    }
    return names.join(QStringLiteral(", "));
}

bool isWorkweek(const QList<RecurrenceRule::Weekday> &days)
{
    // Requires exactly five entries whose ordinal-free days name Monday through Friday.
    return days.size() == 5 && weekdays(days) == QStringLiteral("월, 화, 수, 목, 금");
}

QString monthDayName(int monthDay)
{
    // Example: -1 gives the month's last day, -3 the third from the end, 15 the fifteenth.
    return monthDay == -1 ? QStringLiteral("말일")
           : monthDay < 0 ? QStringLiteral("끝에서 %1번째 날").arg(-monthDay)
                          : QStringLiteral("%1일").arg(monthDay);
}

QString ordinalWeekday(const RecurrenceRule::Weekday &weekday)
{
    const QString name = weekdayNames[weekday.day - 1] + QStringLiteral("요일");
    // Ordinal 0 means every such weekday, -1 the last, positives the first to fifth, other
    // negatives count back from the month's end.
    if (weekday.ordinal == 0)
        return QStringLiteral("매주 ") + name;
    if (weekday.ordinal == -1)
        return QStringLiteral("마지막 ") + name;
    if (weekday.ordinal > 0)
        return ordinalNames[weekday.ordinal - 1] + u' ' + name;
    return QStringLiteral("끝에서 %1번째 %2").arg(-weekday.ordinal).arg(name);
}

// "매주" for 1, "격주" for 2, "3주마다" for more.
QString every(int interval, const QString &single, const QString &unit, const QString &second = {})
{
    // Example: every(3, "매주", "주", "격주") gives "3주마다"; without `second`, 2 also takes the counted
    // form.
    if (interval == 1)
        return single;
    if (interval == 2 && !second.isEmpty())
        return second;
    return QStringLiteral("%1%2마다").arg(interval).arg(unit);
}

QString daysOfMonth(const RecurrenceRule &rule, std::optional<QDate> seriesDay)
{
    QStringList parts;
    for (int monthDay : rule.byMonthDay)
        parts.append(monthDayName(monthDay));
    for (const RecurrenceRule::Weekday &weekday : rule.byDay)
        parts.append(ordinalWeekday(weekday));
    // With neither month days nor weekdays, the series' own day of the month stands in.
    if (parts.isEmpty() && seriesDay)
        parts.append(monthDayName(seriesDay->day()));
    return parts.join(QStringLiteral(", "));
}

// The words of the rule alone; empty when they cannot say it.
QString ruleWords(const RecurrenceRule &rule, std::optional<QDate> seriesDay)
{
    using Frequency = RecurrenceRule::Frequency;
    const bool hasOrdinal = std::any_of(rule.byDay.begin(), rule.byDay.end(),
                                        [](const RecurrenceRule::Weekday &day) { return day.ordinal != 0; });
    switch (rule.frequency) {
    case Frequency::daily:
        // Daily rules limited by month or month day, and weekday-limited daily rules with an
        // interval above 1, cannot be worded.
        if (!rule.byMonth.isEmpty() || !rule.byMonthDay.isEmpty())
            return {};
        if (rule.byDay.isEmpty())
            return every(rule.interval, QStringLiteral("매일"), QStringLiteral("일"));
        if (rule.interval == 1)
            return isWorkweek(rule.byDay) ? QStringLiteral("평일") : QStringLiteral("매주 ") + weekdays(rule.byDay);
        return {};
    case Frequency::weekly: {
        if (!rule.byMonth.isEmpty())
            return {};
        if (rule.interval == 1 && isWorkweek(rule.byDay))
            return QStringLiteral("평일");
        // Without a weekday list the series day's weekday is used; with no series day only the
        // period is returned.
        const QString days = rule.byDay.isEmpty() ? (seriesDay ? weekdayNames[seriesDay->dayOfWeek() - 1] : QString())
                                                  : weekdays(rule.byDay);
        const QString period = every(rule.interval, QStringLiteral("매주"), QStringLiteral("주"), QStringLiteral("격주"));
        return days.isEmpty() ? period : period + u' ' + days;
    }
    case Frequency::monthly: {
        // Monthly rules cannot be worded when limited by month, or when ordinal weekdays are mixed
        // with month days.
        if (!rule.byMonth.isEmpty() || (hasOrdinal && !rule.byMonthDay.isEmpty()))
            return {};
        const QString period = every(rule.interval, QStringLiteral("매월"), QStringLiteral("개월"), QStringLiteral("격월"));
        const QString days = daysOfMonth(rule, seriesDay);
        return days.isEmpty() ? period : period + u' ' + days;
    }
    case Frequency::yearly: {
        const QString period = every(rule.interval, QStringLiteral("매년"), QStringLiteral("년"));
        QStringList months;
        for (int month : rule.byMonth)
            months.append(QStringLiteral("%1월").arg(month));
        if (months.isEmpty() && seriesDay)
            months.append(QStringLiteral("%1월").arg(seriesDay->month()));
        const QString days = daysOfMonth(rule, seriesDay);
        QStringList words{period, months.join(QStringLiteral(", ")), days};
        // Drops empty parts so the join leaves no double spaces. Example: interval 1, byMonth {3},
        // byMonthDay {1} gives "매년 3월 1일".
        words.removeAll(QString());
        return words.join(u' ');
    }
    }
    return {};
}

} // namespace

QString clock(qint64 minuteOfDay)
{
    // Out-of-range minutes are clamped into the day. Example: 810 gives hour 13, the afternoon
    // period and shown hour 1, so "오후 1시 30분"; minute 0 shows as 12 in the morning period, and
    // whole hours leave out the minutes.
    const qint64 minute = std::clamp<qint64>(minuteOfDay, 0, 1439);
    const qint64 hour = minute / 60;
    const QString period = hour < 12 ? QStringLiteral("오전") : QStringLiteral("오후");
    const qint64 shown = hour % 12 == 0 ? 12 : hour % 12;
    QString text = QStringLiteral("%1 %2시").arg(period).arg(shown);
    if (minute % 60)
        text += QStringLiteral(" %1분").arg(minute % 60);
    return text;
}

QString distance(double seconds)
{
    const bool isPast = seconds < 0;
    // Rounds to the nearest minute, so under 30 seconds either way reads as now. Hours keep
    // leftover minutes but days drop them: 1500 minutes reads as one day.
    const qint64 minutes = qint64(std::floor(std::abs(seconds) / 60.0 + 0.5));
    if (minutes < 1)
        return QStringLiteral("지금");
    QString amount;
    if (minutes < 60)
        amount = QStringLiteral("%1분").arg(minutes);
    else if (minutes < 24 * 60)
        amount = minutes % 60 ? QStringLiteral("%1시간 %2분").arg(minutes / 60).arg(minutes % 60)
                              : QStringLiteral("%1시간").arg(minutes / 60);
    else
        amount = QStringLiteral("%1일").arg(minutes / (24 * 60));
    return amount + (isPast ? QStringLiteral(" 전") : QStringLiteral(" 후"));
}

QString day(QDate date, QDate today)
{
    // Only yesterday, today and tomorrow get words; other dates add the year only when it differs
    // from today's.
    switch (today.daysTo(date)) {
    case 0: return QStringLiteral("오늘");
    case 1: return QStringLiteral("내일");
    case -1: return QStringLiteral("어제");
    default: break;
    }
    if (date.year() != today.year())
        return QStringLiteral("%1년 %2월 %3일").arg(date.year()).arg(date.month()).arg(date.day());
    return QStringLiteral("%1월 %2일").arg(date.month()).arg(date.day());
}

QString reminderBody(const ReminderPlanner::Due &due, Instant now, const QTimeZone &zone)
{
    const QDate today = LocalDay::day(now, zone);
    QString text;
    const std::optional<Instant> start = TodoReminders::startOf(due.todo, zone);
    const bool isAboutStart = due.moment.minutesBefore || (due.isSnooze && start);
    if (isAboutStart && start) {
        const QDate startDay = LocalDay::day(*start, zone);
        const QString when = clock(*due.todo.startMinute);
        // The day is named only when the start is not today. Example: a start 90 minutes ahead
        // today reads as its clock time, then "1시간 30분 후".
        text = (startDay == today ? when : day(startDay, today) + u' ' + when) + QStringLiteral(" · ") + distance(*start - now);
    } else if (const std::optional<QDate> deadline = LocalDay::exactDay(due.todo.deadlineDate)) {
        text = day(*deadline, today) + QStringLiteral(" 마감");
    } else {
        text = QStringLiteral("다시 알림");
    }
    return due.isMissed ? QStringLiteral("놓친 알림 · ") + text : text;
}

QString missedSummary(qsizetype count)
{
    return QStringLiteral("놓친 알림 %1개").arg(count);
}

QString missedBody(const QList<ReminderPlanner::Due> &missed, Instant now, const QTimeZone &zone)
{
    // Each line is marked not missed so the missed prefix is not repeated under the summary;
    // reminders past the fifth are only counted.
    constexpr qsizetype shown = 5;
    QStringList lines;
    for (qsizetype index = 0; index < std::min(shown, missed.size()); ++index) {
        ReminderPlanner::Due line = missed[index];
        line.isMissed = false;
        lines.append(QStringLiteral("%1 (%2)").arg(line.todo.title, reminderBody(line, now, zone)));
    }
    if (missed.size() > shown)
        lines.append(QStringLiteral("외 %1개").arg(missed.size() - shown));
    return lines.join(u'\n');
}

QString reminderSetting(std::optional<int> minutesBefore)
{
    // No offset means the deadline-morning reminder; others use the largest whole unit: 1440 gives
    // one day, 120 two hours, 90 stays ninety minutes.
    if (!minutesBefore)
        return QStringLiteral("마감일 아침");
    if (*minutesBefore == 0)
        return QStringLiteral("시작할 때");
    if (*minutesBefore % (24 * 60) == 0)
        return QStringLiteral("%1일 전").arg(*minutesBefore / (24 * 60));
    if (*minutesBefore % 60 == 0)
        return QStringLiteral("%1시간 전").arg(*minutesBefore / 60);
    return QStringLiteral("%1분 전").arg(*minutesBefore);
}

QString repeat(const TodoRepeat &repeat, std::optional<QDate> seriesDay, QDate today)
{
    // Empty rule words fall back to a generic repeat word; completion, count and end date are
    // added only when set, joined by a middle dot.
    QString words = ruleWords(repeat.rule, seriesDay);
    QStringList parts{words.isEmpty() ? QStringLiteral("반복") : words};
    if (repeat.fromCompletion)
        parts.append(QStringLiteral("완료한 날부터"));
    if (repeat.rule.count)
        parts.append(QStringLiteral("%1번 남음").arg(*repeat.rule.count));
    if (repeat.rule.until)
        parts.append(day(repeat.rule.until->day, today) + QStringLiteral("까지"));
    return parts.join(QStringLiteral(" · "));
}

} // namespace TimeText
