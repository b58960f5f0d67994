#include "RecurrenceRule.h"

#include "LocalDay.h"

#include <QDateTime>
#include <QMap>

#include <algorithm>
#include <array>
#include <functional>

namespace {

constexpr std::array<const char *, 7> weekdayNames{"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
constexpr std::array<const char *, 4> frequencyNames{"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
// Bounds that keep expansion finite and every number inside an int.
constexpr int maximumInterval = 10'000;
constexpr int maximumCount = 100'000;
constexpr int emptyPeriodsBeforeGivingUp = 1000;

std::optional<int> integer(QStringView text, int minimum, int maximum)
{
    if (text.isEmpty() || text.size() > 6)
        return std::nullopt;
    const bool negative = text.startsWith(u'-');
    if (negative || text.startsWith(u'+'))
        text = text.mid(1);
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int value = (negative ? -1 : 1) * text.toInt();
    if (value < minimum || value > maximum)
        return std::nullopt;
    return value;
}

std::optional<int> weekday(QStringView name)
{
    for (int index = 0; index < int(weekdayNames.size()); ++index) {
        if (name.compare(QLatin1String(weekdayNames[index]), Qt::CaseInsensitive) == 0)
            return index + 1;
    }
    return std::nullopt;
}

std::optional<RecurrenceRule::Weekday> byDayEntry(QStringView text)
{
    if (text.size() < 2)
        return std::nullopt;
    const std::optional<int> day = weekday(text.right(2));
    if (!day)
        return std::nullopt;
    const QStringView ordinalText = text.chopped(2);
    if (ordinalText.isEmpty())
        return RecurrenceRule::Weekday{0, *day};
    // A yearly ordinal can reach 53; we only read ordinals within a month.
    const std::optional<int> ordinal = integer(ordinalText, -5, 5);
    if (!ordinal || *ordinal == 0)
        return std::nullopt;
    return RecurrenceRule::Weekday{*ordinal, *day};
}

template <typename Value>
std::optional<QList<Value>> list(QStringView text, const std::function<std::optional<Value>(QStringView)> &entry)
{
    QList<Value> values;
    for (QStringView piece : text.split(u',')) {
        const std::optional<Value> value = entry(piece);
        if (!value)
            return std::nullopt;
        if (!values.contains(*value))
            values.append(*value);
    }
    return values;
}

std::optional<RecurrenceRule::Until> untilValue(QStringView text)
{
    // YYYYMMDD, or YYYYMMDDTHHMMSS with an optional Z.
    const bool isUTC = text.endsWith(u'Z') || text.endsWith(u'z');
    if (isUTC)
        text.chop(1);
    if (text.size() != 8 && !(text.size() == 15 && (text[8] == u'T' || text[8] == u't')))
        return std::nullopt;
    if (text.size() == 8 && isUTC)
        return std::nullopt;
    const std::optional<int> year = integer(text.mid(0, 4), 0, 9999);
    const std::optional<int> month = integer(text.mid(4, 2), 1, 12);
    const std::optional<int> day = integer(text.mid(6, 2), 1, 31);
    if (!year || !month || !day || text.mid(0, 8).contains(u'-') || text.mid(0, 8).contains(u'+'))
        return std::nullopt;
    RecurrenceRule::Until result{QDate(*year, *month, *day), std::nullopt, isUTC};
    if (!result.day.isValid())
        return std::nullopt;
    if (text.size() == 15) {
        const std::optional<int> hour = integer(text.mid(9, 2), 0, 23);
        const std::optional<int> minute = integer(text.mid(11, 2), 0, 59);
        const std::optional<int> second = integer(text.mid(13, 2), 0, 60);
        if (!hour || !minute || !second || text.mid(9).contains(u'-') || text.mid(9).contains(u'+'))
            return std::nullopt;
        result.time = QTime(*hour, *minute, std::min(*second, 59));
    }
    return result;
}

// Whether the rule breaks a MUST of RFC 5545 or leaves what we plan with.
bool isConsistent(const RecurrenceRule &rule)
{
    using Frequency = RecurrenceRule::Frequency;
    if (rule.count && rule.until)
        return false;
    const bool hasOrdinal = std::any_of(rule.byDay.begin(), rule.byDay.end(),
                                        [](const RecurrenceRule::Weekday &day) { return day.ordinal != 0; });
    switch (rule.frequency) {
    case Frequency::daily: return !hasOrdinal;
    case Frequency::weekly: return !hasOrdinal && rule.byMonthDay.isEmpty();
    case Frequency::monthly: return true;
    case Frequency::yearly:
        // A weekday of the year (20MO) is beyond us; a weekday of a month is not.
        return rule.byDay.isEmpty() || !rule.byMonth.isEmpty();
    }
    return false;
}

QString untilText(const RecurrenceRule::Until &until)
{
    QString text = until.day.toString(QStringLiteral("yyyyMMdd"));
    if (until.time)
        text += u'T' + until.time->toString(QStringLiteral("HHmmss")) + (until.isUTC ? QStringLiteral("Z") : QString());
    return text;
}

QString joined(const QList<int> &values)
{
    QStringList texts;
    for (int value : values)
        texts.append(QString::number(value));
    return texts.join(u',');
}

// The day of the month `monthDay` names (negative from the end); invalid
// when the month has no such day.
QDate monthDay(QDate firstOfMonth, int monthDay)
{
    const int length = firstOfMonth.daysInMonth();
    const int day = monthDay > 0 ? monthDay : length + monthDay + 1;
    if (day < 1 || day > length)
        return {};
    return firstOfMonth.addDays(day - 1);
}

// The days of the month that match one BYDAY entry.
QList<QDate> weekdaysOfMonth(QDate firstOfMonth, const RecurrenceRule::Weekday &weekday)
{
    QList<QDate> all;
    for (QDate day = firstOfMonth.addDays((weekday.day - firstOfMonth.dayOfWeek() + 7) % 7);
         day.month() == firstOfMonth.month(); day = day.addDays(7))
        all.append(day);
    if (weekday.ordinal == 0)
        return all;
    const qsizetype index = weekday.ordinal > 0 ? weekday.ordinal - 1 : all.size() + weekday.ordinal;
    if (index < 0 || index >= all.size())
        return {};
    return {all[index]};
}

bool matchesMonthDay(QDate day, const QList<int> &monthDays)
{
    return std::any_of(monthDays.begin(), monthDays.end(),
                       [&](int monthDay) { return ::monthDay(QDate(day.year(), day.month(), 1), monthDay) == day; });
}

bool matchesPlainWeekday(QDate day, const QList<RecurrenceRule::Weekday> &weekdays)
{
    return std::any_of(weekdays.begin(), weekdays.end(),
                       [&](const RecurrenceRule::Weekday &weekday) { return weekday.day == day.dayOfWeek(); });
}

// The days of one month a monthly rule (or a yearly one, month by month)
// selects: BYMONTHDAY, narrowed by BYDAY when both are given; BYDAY alone;
// or the series' own day of the month.
QList<QDate> daysOfMonth(QDate firstOfMonth, const RecurrenceRule &rule, QDate first)
{
    QList<QDate> days;
    if (!rule.byMonthDay.isEmpty()) {
        for (int value : rule.byMonthDay) {
            const QDate day = monthDay(firstOfMonth, value);
            if (day.isValid() && (rule.byDay.isEmpty() || matchesPlainWeekday(day, rule.byDay)))
                days.append(day);
        }
    } else if (!rule.byDay.isEmpty()) {
        for (const RecurrenceRule::Weekday &weekday : rule.byDay)
            days.append(weekdaysOfMonth(firstOfMonth, weekday));
    } else if (const QDate day = monthDay(firstOfMonth, first.day()); day.isValid()) {
        days.append(day);
    }
    return days;
}

} // namespace

std::optional<RecurrenceRule> RecurrenceRule::parse(QStringView text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive))
        text = text.mid(6);
    RecurrenceRule rule;
    QMap<QString, QStringView> parts;
    for (QStringView part : text.split(u';')) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals <= 0)
            return std::nullopt;
        const QString name = part.left(equals).toString().toUpper();
        if (parts.contains(name))
            return std::nullopt;
        parts.insert(name, part.mid(equals + 1));
    }
    const auto frequency = parts.constFind(QStringLiteral("FREQ"));
    if (frequency == parts.cend())
        return std::nullopt;
    const auto knownFrequency = std::find_if(frequencyNames.begin(), frequencyNames.end(), [&](const char *name) {
        return frequency->compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    });
    if (knownFrequency == frequencyNames.end())
        return std::nullopt;
    rule.frequency = Frequency(knownFrequency - frequencyNames.begin());

    for (auto part = parts.cbegin(); part != parts.cend(); ++part) {
        const QString &name = part.key();
        const QStringView value = part.value();
        if (name == QLatin1String("FREQ"))
            continue;
        if (name == QLatin1String("INTERVAL")) {
            const std::optional<int> interval = integer(value, 1, maximumInterval);
            if (!interval || value.startsWith(u'+'))
                return std::nullopt;
            rule.interval = *interval;
        } else if (name == QLatin1String("COUNT")) {
            const std::optional<int> count = integer(value, 1, maximumCount);
            if (!count || value.startsWith(u'+'))
                return std::nullopt;
            rule.count = count;
        } else if (name == QLatin1String("UNTIL")) {
            if (!(rule.until = untilValue(value)))
                return std::nullopt;
        } else if (name == QLatin1String("BYDAY")) {
            const auto days = list<Weekday>(value, byDayEntry);
            if (!days)
                return std::nullopt;
            rule.byDay = *days;
        } else if (name == QLatin1String("BYMONTHDAY")) {
            const auto days = list<int>(value, [](QStringView piece) -> std::optional<int> {
                const std::optional<int> day = integer(piece, -31, 31);
                return day && *day != 0 ? day : std::nullopt;
            });
            if (!days)
                return std::nullopt;
            rule.byMonthDay = *days;
        } else if (name == QLatin1String("BYMONTH")) {
            const auto months = list<int>(value, [](QStringView piece) { return integer(piece, 1, 12); });
            if (!months)
                return std::nullopt;
            rule.byMonth = *months;
        } else if (name == QLatin1String("WKST")) {
            const std::optional<int> day = weekday(value);
            if (!day)
                return std::nullopt;
            rule.weekStart = *day;
        } else {
            return std::nullopt;
        }
    }
    if (!isConsistent(rule))
        return std::nullopt;
    return rule;
}

QString RecurrenceRule::text() const
{
    QStringList parts{QStringLiteral("FREQ=") + QLatin1String(frequencyNames[int(frequency)])};
    if (interval != 1)
        parts.append(QStringLiteral("INTERVAL=%1").arg(interval));
    if (!byMonth.isEmpty())
        parts.append(QStringLiteral("BYMONTH=") + joined(byMonth));
    if (!byMonthDay.isEmpty())
        parts.append(QStringLiteral("BYMONTHDAY=") + joined(byMonthDay));
    if (!byDay.isEmpty()) {
        QStringList days;
        for (const Weekday &weekday : byDay)
            days.append((weekday.ordinal ? QString::number(weekday.ordinal) : QString())
                        + QLatin1String(weekdayNames[weekday.day - 1]));
        parts.append(QStringLiteral("BYDAY=") + days.join(u','));
    }
    if (weekStart != 1)
        parts.append(QStringLiteral("WKST=") + QLatin1String(weekdayNames[weekStart - 1]));
    if (count)
        parts.append(QStringLiteral("COUNT=%1").arg(*count));
    if (until)
        parts.append(QStringLiteral("UNTIL=") + untilText(*until));
    return parts.join(u';');
}

QDate RecurrenceRule::periodStart(QDate day) const
{
    switch (frequency) {
    case Frequency::daily: return day;
    case Frequency::weekly: return day.addDays(-((day.dayOfWeek() - weekStart + 7) % 7));
    case Frequency::monthly: return QDate(day.year(), day.month(), 1);
    case Frequency::yearly: return QDate(day.year(), 1, 1);
    }
    return day;
}

QDate RecurrenceRule::nextPeriod(QDate start) const
{
    switch (frequency) {
    case Frequency::daily: return start.addDays(interval);
    case Frequency::weekly: return start.addDays(7 * qint64(interval));
    case Frequency::monthly: return start.addMonths(interval);
    case Frequency::yearly: return start.addYears(interval);
    }
    return start;
}

QList<QDate> RecurrenceRule::candidatesIn(QDate start, QDate first) const
{
    QList<QDate> days;
    switch (frequency) {
    case Frequency::daily:
        if ((byMonth.isEmpty() || byMonth.contains(start.month()))
            && (byMonthDay.isEmpty() || matchesMonthDay(start, byMonthDay))
            && (byDay.isEmpty() || matchesPlainWeekday(start, byDay)))
            days.append(start);
        break;
    case Frequency::weekly:
        for (int offset = 0; offset < 7; ++offset) {
            const QDate day = start.addDays(offset);
            const bool isChosen = byDay.isEmpty() ? day.dayOfWeek() == first.dayOfWeek() : matchesPlainWeekday(day, byDay);
            if (isChosen && (byMonth.isEmpty() || byMonth.contains(day.month())))
                days.append(day);
        }
        break;
    case Frequency::monthly:
        if (byMonth.isEmpty() || byMonth.contains(start.month()))
            days = daysOfMonth(start, *this, first);
        break;
    case Frequency::yearly:
        for (int month : byMonth.isEmpty() ? QList<int>{first.month()} : byMonth)
            days.append(daysOfMonth(QDate(start.year(), month, 1), *this, first));
        break;
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

bool RecurrenceRule::isWithinUntil(QDate day, std::optional<qint64> startMinute, const QTimeZone &zone) const
{
    if (!until)
        return true;
    if (!until->time)
        return day <= until->day;
    const std::optional<Instant> occurrence = LocalDay::atMinute(day, startMinute.value_or(0), zone);
    const QDateTime end(until->day, *until->time, until->isUTC ? QTimeZone::utc() : zone);
    if (!occurrence || !end.isValid())
        return day <= until->day;
    return *occurrence <= InstantClock::fromDateTime(end);
}

QList<QDate> RecurrenceRule::days(QDate first, QDate after, QDate last, qsizetype limit, const QTimeZone &zone,
                                  std::optional<qint64> startMinute) const
{
    QList<QDate> result;
    if (!first.isValid() || limit <= 0)
        return result;
    // The first day is the first occurrence, wherever the rule would put it.
    int counted = 1;
    QDate previous = first;
    const auto take = [&](QDate day) {
        if (day > after && day <= last)
            result.append(day);
    };
    take(first);
    int emptyPeriods = 0;
    for (QDate period = periodStart(first); period.isValid() && period <= last && result.size() < limit;
         period = nextPeriod(period)) {
        const QList<QDate> candidates = candidatesIn(period, first);
        if (candidates.isEmpty() || candidates.last() <= first) {
            if (++emptyPeriods > emptyPeriodsBeforeGivingUp)
                break;
            continue;
        }
        emptyPeriods = 0;
        for (const QDate &candidate : candidates) {
            if (candidate <= first)
                continue;
            if (!isWithinUntil(candidate, startMinute, zone) || (count && counted >= *count))
                return result;
            // A day the zone skipped hands its occurrence to the next one.
            QDate placed = candidate;
            while (LocalDay::isSkipped(placed, zone))
                placed = placed.addDays(1);
            if (placed <= previous)
                continue;
            ++counted;
            previous = placed;
            take(placed);
            if (placed > last || result.size() >= limit)
                return result;
        }
    }
    return result;
}

std::optional<QDate> RecurrenceRule::nextDay(QDate first, QDate after, const QTimeZone &zone,
                                             std::optional<qint64> startMinute) const
{
    const QList<QDate> next = days(first, after, QDate(9999, 12, 31), 1, zone, startMinute);
    return next.isEmpty() ? std::nullopt : std::optional(next.first());
}
