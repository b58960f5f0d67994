#include "MenuBarWeek.h"

#include "LocalDay.h"
#include "TodoSeries.h"

#include <algorithm>
#include <cmath>
#include <limits>

MenuBarWeek::MenuBarWeek(const QList<TodoItem> &items, std::optional<QUuid> hiddenId, Instant now,
                         const QTimeZone &zone)
    : m_days(weekDays(now, zone)), m_today(LocalDay::day(now, zone))
{
    for (int index = 0; index < 7; ++index)
        m_dayStrings[index] = m_days[index].toString(QStringLiteral("yyyy-MM-dd"));
    for (const TodoItem &item : items) {
        if (item.archivedAt || !item.scheduledDate || (hiddenId && item.id == *hiddenId))
            continue;
        const auto day = std::find(m_dayStrings.begin(), m_dayStrings.end(), *item.scheduledDate);
        if (day != m_dayStrings.end())
            m_items[day - m_dayStrings.begin()].append(item);
    }
    for (QList<TodoItem> &items : m_items)
        std::stable_sort(items.begin(), items.end(), displaysBefore);
    const QList<QList<TodoItem>> coming =
        TodoSeries::comingByDay(items, QList<QDate>(m_days.begin(), m_days.end()), zone);
    for (int index = 0; index < 7; ++index) {
        for (const TodoItem &item : coming[index]) {
            if (!hiddenId || item.id != *hiddenId)
                m_coming[index].append(item);
        }
    }
}

std::array<QDate, 7> MenuBarWeek::weekDays(Instant now, const QTimeZone &zone)
{
    const Instant start = LocalDay::startOfWeek(now, zone);
    std::array<QDate, 7> days;
    for (int offset = 0; offset < 7; ++offset)
        days[offset] = LocalDay::day(LocalDay::addingDays(offset, start, zone), zone);
    return days;
}

QString MenuBarWeek::weekTitle(const std::array<QDate, 7> &days, const QLocale &locale)
{
    return DateText::monthDay(days.front(), locale) + QChar(0x2013) + DateText::monthDay(days.back(), locale);
}

QSize MenuBarWeek::preferredSize(double screenWidth)
{
    const double upper = std::min(std::max(screenWidth - 32, 560.0), 980.0);
    const double width = std::min(std::max(0.58 * screenWidth, 760.0), upper);
    return {int(std::lround(width)), height};
}

bool MenuBarWeek::displaysBefore(const TodoItem &a, const TodoItem &b)
{
    if (a.isCompleted != b.isCompleted)
        return !a.isCompleted;
    constexpr qint64 untimed = std::numeric_limits<qint64>::max();
    const qint64 startA = a.startMinute.value_or(untimed);
    const qint64 startB = b.startMinute.value_or(untimed);
    if (startA != startB)
        return startA < startB;
    if (a.priority != b.priority)
        return rank(a.priority) > rank(b.priority);
    return a.createdAt < b.createdAt;
}

QList<TodoItem> MenuBarWeek::items(const QString &day) const
{
    const auto found = std::find(m_dayStrings.begin(), m_dayStrings.end(), day);
    return found == m_dayStrings.end() ? QList<TodoItem>() : m_items[found - m_dayStrings.begin()];
}

int MenuBarWeek::count() const
{
    qsizetype total = 0;
    for (const QList<TodoItem> &items : m_items)
        total += items.size();
    return int(total);
}
