#include "LocalDay.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace LocalDay {

namespace {

QDateTime dateTime(Instant instant, const QTimeZone &zone)
{
    const double milliseconds = std::floor(InstantClock::toUnixSeconds(instant) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(milliseconds), zone);
}

// Whole seconds and below are kept exactly: only the calendar part moves.
Instant withSubMillisecond(Instant original, const QDateTime &moved)
{
    const double milliseconds = std::floor(InstantClock::toUnixSeconds(original) * 1000.0);
    const double remainder = InstantClock::toUnixSeconds(original) - milliseconds / 1000.0;
    return InstantClock::fromUnixSeconds(static_cast<double>(moved.toMSecsSinceEpoch()) / 1000.0 + remainder);
}

std::optional<qint64> integerPiece(QStringView piece)
{
    if (piece.startsWith(u'+'))
        piece = piece.mid(1);
    if (piece.isEmpty() || !std::all_of(piece.begin(), piece.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    bool ok = false;
    const qint64 value = piece.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

QDate day(Instant instant, const QTimeZone &zone)
{
    return dateTime(instant, zone).date();
}

Instant startOfDay(QDate date, const QTimeZone &zone)
{
    return InstantClock::fromDateTime(date.startOfDay(zone));
}

QString string(Instant instant, const QTimeZone &zone)
{
    const QDate date = day(instant, zone);
    if (!date.isValid())
        return QStringLiteral("1970-01-01");
    return QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day());
}

std::optional<Instant> date(const QString &text, const QTimeZone &zone)
{
    QList<qint64> numbers;
    for (QStringView piece : QStringView(text).split(u'-', Qt::SkipEmptyParts)) {
        if (auto number = integerPiece(piece))
            numbers.append(*number);
    }
    if (numbers.size() != 3 || numbers[0] < 1 || numbers[0] > 999999
        || std::abs(numbers[1]) > 1'000'000 || std::abs(numbers[2]) > 100'000'000)
        return std::nullopt;
    // Month 13 is January of the next year, day 0 the last of the month before.
    const QDate resolved = QDate(static_cast<int>(numbers[0]), 1, 1)
                               .addMonths(static_cast<int>(numbers[1] - 1))
                               .addDays(numbers[2] - 1);
    if (!resolved.isValid())
        return std::nullopt;
    return startOfDay(resolved, zone);
}

Instant addingDays(qint64 days, Instant instant, const QTimeZone &zone)
{
    const QDateTime moved = dateTime(instant, zone).addDays(days);
    return moved.isValid() ? withSubMillisecond(instant, moved) : instant;
}

Instant startOfWeek(Instant instant, const QTimeZone &zone)
{
    const QDate date = day(instant, zone);
    return startOfDay(date.addDays(1 - date.dayOfWeek()), zone); // dayOfWeek: Monday 1 … Sunday 7
}

QList<Instant> monthGrid(Instant instant, const QTimeZone &zone)
{
    const QDate date = day(instant, zone);
    const QDate first(date.year(), date.month(), 1);
    const QDate gridStart = first.addDays(1 - first.dayOfWeek());
    const qint64 leading = gridStart.daysTo(first);
    const qint64 total = leading + first.daysInMonth();
    const qint64 cells = std::min<qint64>((std::max<qint64>(total, 7) + 6) / 7 * 7, 42);
    QList<Instant> grid;
    grid.reserve(cells);
    for (qint64 i = 0; i < cells; ++i)
        grid.append(startOfDay(gridStart.addDays(i), zone));
    return grid;
}

QString timeLabel(qint64 minutesAfterMidnight)
{
    const qint64 minute = std::clamp<qint64>(minutesAfterMidnight, 0, 1439);
    return QString::asprintf("%02d:%02d", static_cast<int>(minute / 60), static_cast<int>(minute % 60));
}

} // namespace LocalDay
