#include "TodoRepeat.h"

#include <cmath>

namespace {

const QString ruleKey = QStringLiteral("rule");
const QString fromKey = QStringLiteral("from");
const QString movedFromKey = QStringLiteral("movedFrom");
const QString nextKey = QStringLiteral("next");
const QString dayKey = QStringLiteral("day");
const QString startMinuteKey = QStringLiteral("startMinute");
const QString completion = QStringLiteral("completion");

const QString *stringMember(const TodoJSONValue &object, const QString &key)
{
    const TodoJSONValue *value = object.member(key);
    return value ? value->string() : nullptr;
}

std::optional<qint64> minute(const TodoJSONValue *value)
{
    const double *number = value ? value->number() : nullptr;
    if (!number || !std::isfinite(*number) || *number < 0 || *number > TodoItemRules::lastMinuteOfDay)
        return std::nullopt;
    return qint64(*number);
}

std::optional<TodoRepeat::Moved> moved(const TodoJSONValue &value)
{
    const QString *day = stringMember(value, dayKey);
    if (!day)
        return std::nullopt;
    return TodoRepeat::Moved{*day, minute(value.member(startMinuteKey))};
}

} // namespace

std::optional<TodoRepeat> TodoRepeat::of(const TodoItem &item)
{
    const auto field = item.extraFields.constFind(extraFieldKey);
    if (field == item.extraFields.cend())
        return std::nullopt;
    const QString *ruleText = stringMember(*field, ruleKey);
    if (!ruleText)
        return std::nullopt;
    std::optional<RecurrenceRule> rule = RecurrenceRule::parse(*ruleText);
    if (!rule)
        return std::nullopt;
    TodoRepeat repeat;
    repeat.rule = std::move(*rule);
    repeat.otherKeys = *field->object();
    for (const QString &key : {ruleKey, fromKey, movedFromKey, nextKey})
        repeat.otherKeys.remove(key);
    const QString *from = stringMember(*field, fromKey);
    repeat.fromCompletion = from && *from == completion;
    if (const TodoJSONValue *movedFrom = field->member(movedFromKey))
        repeat.movedFrom = moved(*movedFrom);
    if (const QString *next = stringMember(*field, nextKey)) {
        if (const QUuid id(*next); !id.isNull())
            repeat.next = id;
    }
    return repeat;
}

TodoJSONValue TodoRepeat::toJSON() const
{
    TodoJSONValue::Object object = otherKeys;
    object.insert(ruleKey, rule.text());
    if (fromCompletion)
        object.insert(fromKey, completion);
    if (movedFrom) {
        TodoJSONValue::Object movedObject{{dayKey, movedFrom->day}};
        if (movedFrom->startMinute)
            movedObject.insert(startMinuteKey, double(*movedFrom->startMinute));
        object.insert(movedFromKey, movedObject);
    }
    if (next)
        object.insert(nextKey, next->toString(QUuid::WithoutBraces).toUpper());
    return object;
}

TodoItem TodoRepeat::appliedTo(TodoItem item) const
{
    item.extraFields.insert(extraFieldKey, toJSON());
    return item;
}

TodoItem TodoRepeat::removedFrom(TodoItem item)
{
    item.extraFields.remove(extraFieldKey);
    return item;
}
