#include "TodoCalendarFields.h"

#include "LocalDay.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <libical/ical.h>

namespace TodoCalendarFields {

int mappedOrder(const QString &upperName)
{
    static const QStringList names{"SUMMARY",  "DESCRIPTION", "DTSTART",   "DUE",        "DURATION",
                                   "PRIORITY", "STATUS",      "COMPLETED", "CATEGORIES", "PERCENT-COMPLETE"};
    return int(names.indexOf(upperName));
}

QString untitled()
{
    return QStringLiteral("(제목 없음)");
}

int calendarPriority(TodoPriority priority)
{
    switch (priority) {
    case TodoPriority::critical: return 1;
    case TodoPriority::high: return 3;
    case TodoPriority::normal: return 5;
    case TodoPriority::low: return 9;
    }
    return 5;
}

TodoPriority todoPriority(int calendarPriority)
{
    if (calendarPriority == 1)
        return TodoPriority::critical;
    if (calendarPriority >= 2 && calendarPriority <= 4)
        return TodoPriority::high;
    if (calendarPriority >= 6 && calendarPriority <= 9)
        return TodoPriority::low;
    return TodoPriority::normal;
}

namespace {

std::optional<QTimeZone> lookedUpZone(const QByteArray &id)
{
    if (QTimeZone::isTimeZoneIdAvailable(id))
        return QTimeZone(id);
    if (const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id); !iana.isEmpty())
        return QTimeZone(iana);
    // The longest tail after a slash that is a zone, at least "Area/City".
    for (qsizetype slash = id.indexOf('/'); slash >= 0; slash = id.indexOf('/', slash + 1)) {
        const QByteArray tail = id.sliced(slash + 1);
        if (tail.contains('/') && QTimeZone::isTimeZoneIdAvailable(tail))
            return QTimeZone(tail);
    }
    return std::nullopt;
}

} // namespace

std::optional<QTimeZone> knownZone(const QString &tzid)
{
    // Looking a name up searches the zone database; a file names few zones
    // many times.
    static QMutex mutex;
    static QHash<QString, std::optional<QTimeZone>> looked;
    const QMutexLocker locker(&mutex);
    const auto found = looked.constFind(tzid);
    if (found != looked.cend())
        return *found;
    if (looked.size() > 1000)
        looked.clear();
    return *looked.insert(tzid, lookedUpZone(tzid.toUtf8()));
}

QDateTime atLocalTime(QDate day, QTime time, const QTimeZone &zone)
{
    if (const QDateTime resolved = LocalDay::atLocalTime(day, time, zone); resolved.isValid())
        return resolved;
    // On a day the zone skipped: read with the offset in force the day
    // before, which lands past the gap by the same distance.
    const QDateTime asUTC(day, time, QTimeZone::utc());
    return asUTC.addSecs(-zone.offsetFromUtc(asUTC.addDays(-1))).toTimeZone(zone);
}

std::optional<DateTimeValue> dateTimeValue(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})(?:T(\d{2})(\d{2})(\d{2})(Z?))?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    DateTimeValue value{QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt())};
    if (!value.day.isValid())
        return std::nullopt;
    if (match.capturedLength(4) > 0) {
        // A leap second is read as the second before it.
        value.time = QTime(match.captured(4).toInt(), match.captured(5).toInt(), std::min(match.captured(6).toInt(), 59));
        if (!value.time->isValid())
            return std::nullopt;
        value.utc = match.capturedLength(7) > 0;
    }
    return value;
}

QString dateText(QDate day)
{
    return QStringLiteral("%1%2%3").arg(day.year(), 4, 10, QChar(u'0')).arg(day.month(), 2, 10, QChar(u'0')).arg(day.day(), 2, 10, QChar(u'0'));
}

QString localTimeText(QDate day, QTime time)
{
    return dateText(day) + QStringLiteral("T%1%2%3")
                               .arg(time.hour(), 2, 10, QChar(u'0'))
                               .arg(time.minute(), 2, 10, QChar(u'0'))
                               .arg(time.second(), 2, 10, QChar(u'0'));
}

std::optional<QString> utcText(const QDateTime &utc)
{
    const QDateTime time = utc.toUTC();
    if (!time.isValid() || time.date().year() < 1 || time.date().year() > 9999)
        return std::nullopt;
    return localTimeText(time.date(), time.time()) + u'Z';
}

std::optional<qint64> minutesOfDuration(const QString &text)
{
    // libical reads the form into 32-bit fields: longer numbers than these
    // would wrap.
    static const QRegularExpression longNumber(QStringLiteral(R"(\d{10})"));
    if (text.size() > 64 || longNumber.match(text).hasMatch())
        return std::nullopt;
    const icaldurationtype duration = icaldurationtype_from_string(text.toLatin1().constData());
    if (icaldurationtype_is_bad_duration(duration))
        return std::nullopt;
    const qint64 minutes = qint64(duration.weeks) * 7 * 1440 + qint64(duration.days) * 1440 + qint64(duration.hours) * 60
                         + qint64(duration.minutes) + qint64(duration.seconds) / 60;
    return duration.is_neg ? -minutes : minutes;
}

QString durationText(qint64 minutes)
{
    const bool negative = minutes < 0;
    const quint64 total = negative ? 0 - quint64(minutes) : quint64(minutes);
    QString text = negative ? QStringLiteral("-P") : QStringLiteral("P");
    if (total / 1440 > 0 || total == 0)
        text += QString::number(total / 1440) + u'D';
    if (total % 1440 == 0)
        return text;
    text += u'T';
    if (total % 1440 / 60 > 0)
        text += QString::number(total % 1440 / 60) + u'H';
    if (total % 60 > 0)
        text += QString::number(total % 60) + u'M';
    return text;
}

} // namespace TodoCalendarFields
