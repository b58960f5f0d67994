#include "planner/RepeatChoice.h"

#include <algorithm>

namespace {

using Frequency = RecurrenceRule::Frequency;

const QList<int> workweek{1, 2, 3, 4, 5};

QList<int> plainWeekdays(const RecurrenceRule &rule)
{
    QList<int> days;
    for (const RecurrenceRule::Weekday &weekday : rule.byDay) {
        if (weekday.ordinal != 0)
            return {};
        days.append(weekday.day);
    }
    std::sort(days.begin(), days.end());
    return days;
}

// The kind the rule is, ignoring its end; `other` when none says it.
RepeatChoice::Kind kindOf(const RecurrenceRule &rule, QDate seriesDay)
{
    using Kind = RepeatChoice::Kind;
    if (!rule.byMonth.isEmpty() || rule.weekStart != 1)
        return Kind::other;
    switch (rule.frequency) {
    case Frequency::daily:
        return rule.byDay.isEmpty() && rule.byMonthDay.isEmpty() ? Kind::daily : Kind::other;
    case Frequency::weekly:
        if (rule.byDay.size() != qsizetype(plainWeekdays(rule).size()))
            return Kind::other;
        return rule.interval == 1 && plainWeekdays(rule) == workweek ? Kind::weekdays : Kind::weekly;
    case Frequency::monthly:
        if (!rule.byDay.isEmpty())
            return Kind::other;
        if (rule.byMonthDay.isEmpty() || rule.byMonthDay == QList<int>{seriesDay.day()})
            return Kind::monthly;
        return rule.byMonthDay == QList<int>{-1} ? Kind::monthlyLastDay : Kind::other;
    case Frequency::yearly:
        return rule.byDay.isEmpty() && rule.byMonthDay.isEmpty() ? Kind::yearly : Kind::other;
    }
    return Kind::other;
}

} // namespace

RepeatChoice RepeatChoice::from(const std::optional<TodoRepeat> &repeat, QDate seriesDay)
{
    RepeatChoice choice;
    choice.weekdays = {seriesDay.isValid() ? seriesDay.dayOfWeek() : 1};
    choice.untilDay = seriesDay.isValid() ? seriesDay.addMonths(1) : QDate();
    if (!repeat)
        return choice;
    const RecurrenceRule &rule = repeat->rule;
    choice.original = repeat;
    choice.kind = kindOf(rule, seriesDay);
    choice.interval = rule.interval;
    choice.fromCompletion = repeat->fromCompletion;
    if (choice.kind == Kind::weekly && !rule.byDay.isEmpty()) {
        choice.weekdays = plainWeekdays(rule);
        choice.weekdaysFollowDay = false;
    }
    if (rule.count) {
        choice.end = End::count;
        choice.count = *rule.count;
    } else if (rule.until) {
        choice.end = End::until;
        choice.untilDay = rule.until->day;
    }
    return choice;
}

std::optional<TodoRepeat> RepeatChoice::repeat(QDate seriesDay) const
{
    if (kind == Kind::none)
        return std::nullopt;
    // An untouched choice keeps the repeat exactly as it came (an UNTIL in
    // UTC, BYDAY in another order, an `other` rule).
    if (original && *this == from(original, seriesDay))
        return original;
    TodoRepeat result = original.value_or(TodoRepeat{});
    result.fromCompletion = fromCompletion;
    if (kind == Kind::other)
        return result;
    RecurrenceRule rule;
    rule.interval = std::max(1, interval);
    switch (kind) {
    case Kind::daily: rule.frequency = Frequency::daily; break;
    case Kind::weekdays:
        rule.frequency = Frequency::weekly;
        rule.interval = 1;
        for (int day : workweek)
            rule.byDay.append({0, day});
        break;
    case Kind::weekly:
        rule.frequency = Frequency::weekly;
        if (!weekdaysFollowDay) {
            for (int day : weekdays)
                rule.byDay.append({0, day});
        }
        break;
    case Kind::monthly: rule.frequency = Frequency::monthly; break;
    case Kind::monthlyLastDay:
        rule.frequency = Frequency::monthly;
        rule.byMonthDay = {-1};
        break;
    case Kind::yearly: rule.frequency = Frequency::yearly; break;
    case Kind::none:
    case Kind::other: break;
    }
    if (end == End::count)
        rule.count = std::max(1, count);
    else if (end == End::until && untilDay.isValid())
        rule.until = RecurrenceRule::Until{untilDay, std::nullopt, false};
    result.rule = rule;
    return result;
}
