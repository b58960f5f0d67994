#include "TodoDays.h"

#include "LocalDay.h"

TodoDays::TodoDays(QList<QDate> days, const QTimeZone &zone) : m_days(std::move(days))
{
    for (qsizetype index = 0; index < m_days.size(); ++index)
        m_indexOf.insert(key(m_days[index], zone), index);
    if (!m_days.isEmpty()) {
        m_first = key(m_days.first(), zone);
        m_last = key(m_days.last(), zone);
    }
}

TodoDays TodoDays::week(QDate day, const QTimeZone &zone)
{
    const Instant monday = LocalDay::startOfWeek(LocalDay::startOfDay(day, zone), zone);
    QList<QDate> days;
    days.reserve(7);
    for (int offset = 0; offset < 7; ++offset)
        days.append(LocalDay::day(LocalDay::addingDays(offset, monday, zone), zone));
    return TodoDays(std::move(days), zone);
}

QString TodoDays::key(QDate day, const QTimeZone &zone)
{
    return LocalDay::string(LocalDay::startOfDay(day, zone), zone);
}

std::optional<qsizetype> TodoDays::indexOf(const std::optional<QString> &day) const
{
    // Day strings of one length sort as their days do: most todos of a long
    // list fall outside the shown days and are passed over without a lookup.
    if (!day || m_days.isEmpty() || (m_first.size() == m_last.size() && (*day < m_first || *day > m_last)))
        return std::nullopt;
    const auto found = m_indexOf.constFind(*day);
    return found == m_indexOf.constEnd() ? std::nullopt : std::optional(*found);
}
