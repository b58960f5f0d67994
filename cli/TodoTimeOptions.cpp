#include "TodoTimeOptions.h"

#include "DateExpression.h"
#include "ReminderExpression.h"
#include "RepeatExpression.h"
#include "TodoReminders.h"
#include "TodoRepeat.h"

using CommandLine::Options;
using CommandLine::UsageError;

namespace TodoTimeOptions {
namespace {

const QString remind = QStringLiteral("remind");
const QString noRemind = QStringLiteral("no-remind");
const QString repeatOption = QStringLiteral("repeat");
const QString until = QStringLiteral("until");
const QString times = QStringLiteral("times");
const QString noRepeat = QStringLiteral("no-repeat");

TodoItem withReminders(TodoItem item, const Options &options)
{
    if (options.has(noRemind))
        return TodoReminders{{}, false, TodoReminders::of(item).otherKeys}.appliedTo(std::move(item));
    const std::optional<QString> words = options.value(remind);
    if (!words)
        return item;
    std::optional<TodoReminders> reminders = ReminderExpression::parse(*words);
    if (!reminders) {
        throw UsageError{QStringLiteral("--remind 값을 알림으로 읽지 못했어요: %1 (정각, 10분전, 1시간전, 1일전, 마감일 같은 형식)")
                             .arg(*words)};
    }
    reminders->otherKeys = TodoReminders::of(item).otherKeys;
    return reminders->appliedTo(std::move(item));
}

TodoItem withRepeat(TodoItem item, const Options &options, QDate today)
{
    if (options.has(noRepeat))
        return TodoRepeat::removedFrom(std::move(item));
    std::optional<TodoRepeat> repeat = TodoRepeat::of(item);
    if (const std::optional<QString> words = options.value(repeatOption)) {
        const std::optional<RepeatExpression::Repeat> read = RepeatExpression::parse(*words);
        if (!read) {
            throw UsageError{QStringLiteral("--repeat 값을 반복으로 읽지 못했어요: %1 (매일, 평일, 매주 월,수, 격주, 3일마다, "
                                            "매월 15일, 매월 말일, 매년 같은 형식)")
                                 .arg(*words)};
        }
        TodoRepeat made = repeat.value_or(TodoRepeat{});
        made.rule = read->rule;
        made.fromCompletion = read->fromCompletion;
        made.movedFrom.reset();
        repeat = made;
    }
    if (!options.has(until) && !options.has(times)) {
        if (!repeat)
            return item;
    } else if (!repeat) {
        throw UsageError{QStringLiteral("--until과 --times는 반복하는 할 일에만 쓸 수 있어요 (--repeat)")};
    }
    if (const std::optional<QString> day = options.value(until)) {
        const std::optional<QDate> last = DateExpression::day(*day, today);
        if (!last)
            throw UsageError{QStringLiteral("--until 값을 날짜로 읽지 못했어요: %1").arg(*day)};
        repeat->rule.count.reset();
        repeat->rule.until = RecurrenceRule::Until{*last, std::nullopt, false};
    }
    if (const std::optional<QString> count = options.value(times)) {
        bool ok = false;
        const int value = count->toInt(&ok);
        if (!ok || value < 1 || value > 100000)
            throw UsageError{QStringLiteral("--times 값은 1 이상의 정수여야 해요: %1").arg(*count)};
        repeat->rule.until.reset();
        repeat->rule.count = value;
    }
    // A series needs a day to count from.
    if (!item.scheduledDate && !item.deadlineDate)
        item.scheduledDate = today.toString(Qt::ISODate);
    return repeat->appliedTo(std::move(item));
}

} // namespace

bool isGiven(const Options &options)
{
    for (const QString &name : {remind, noRemind, repeatOption, until, times, noRepeat}) {
        if (options.has(name))
            return true;
    }
    return false;
}

TodoItem applied(TodoItem item, const Options &options, QDate today)
{
    for (const auto &[a, b] : {std::pair{remind, noRemind}, {repeatOption, noRepeat}, {until, times}, {until, noRepeat},
                               {times, noRepeat}})
        options.exclusive(a, b);
    item = withRepeat(withReminders(std::move(item), options), options, today);
    const TodoReminders reminders = TodoReminders::of(item);
    if (options.has(remind) && !reminders.minutesBefore.isEmpty() && (!item.scheduledDate || !item.startMinute))
        throw UsageError{QStringLiteral("시작 전에 알리려면 날짜와 시각이 있어야 해요 (--date, --time)")};
    if (options.has(remind) && reminders.onDeadlineMorning && !item.deadlineDate)
        throw UsageError{QStringLiteral("마감일 아침에 알리려면 마감일이 있어야 해요 (--deadline)")};
    return item;
}

} // namespace TodoTimeOptions
