#include "TodoCalendarExport.h"

#include "TodoCalendarFields.h"
#include "TodoDateCoding.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>

namespace Fields = TodoCalendarFields;

namespace {

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

void addText(icalcomponent *todo, const char *name, const QString &value)
{
    icalproperty *property = icalproperty_new_x(utf8(value).constData());
    icalproperty_set_x_name(property, name);
    icalcomponent_add_property(todo, property);
}

// A whole-second UTC value for the standard properties; the exact instant goes into the X-
// properties beside it.
icaltimetype utcTime(Instant instant)
{
    return icaltime_from_timet_with_zone(static_cast<time_t>(InstantClock::toUnixSeconds(instant)), 0,
                                         icaltimezone_get_utc_timezone());
}

// icaltime_null_date marks the value as a date, so only the day is written, e.g. 2024-03-05 as
// 20240305.
icaltimetype dateValue(QDate day)
{
    icaltimetype time = icaltime_null_date();
    time.year = day.year();
    time.month = day.month();
    time.day = day.day();
    return time;
}

// Only canonical ISO texts count as days: the parsed date must print back identically. Other texts
// are kept verbatim in X- properties.
std::optional<QDate> calendarDay(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QDate day = QDate::fromString(*text, Qt::ISODate);
    return day.isValid() && day.toString(Qt::ISODate) == *text ? std::optional(day) : std::nullopt;
}

// UTC means a zero offset now and no transitions at all, so a zone that is at zero only part of
// the year does not count.
bool isUTC(const QTimeZone &zone)
{
    return zone.offsetFromUtc(QDateTime::currentDateTimeUtc()) == 0 && !zone.hasTransitions();
}

// No zone and no UTC flag, so libical writes it floating; callers add a TZID where it belongs to a
// zone.
icaltimetype floatingTime(const QDateTime &local)
{
    icaltimetype time = icaltime_null_time();
    time.year = local.date().year();
    time.month = local.date().month();
    time.day = local.date().day();
    time.hour = local.time().hour();
    time.minute = local.time().minute();
    time.second = local.time().second();
    return time;
}

// One observance: the offsets from `from` onwards, starting at `utc`.
icalcomponent *observance(const QTimeZone::OffsetData &offsets, int previousOffset, const QDateTime &utc)
{
    // DAYLIGHT when the offset includes a daylight-saving part, STANDARD otherwise.
    icalcomponent *part = offsets.daylightTimeOffset > 0 ? icalcomponent_new_xdaylight() : icalcomponent_new_xstandard();
    // The start is given in the offset in force before, e.g. a change at 01:00 UTC from 3600 to
    // 7200 seconds starts at 02:00:00.
    icalcomponent_add_property(part, icalproperty_new_dtstart(floatingTime(utc.toOffsetFromUtc(previousOffset))));
    icalcomponent_add_property(part, icalproperty_new_tzoffsetfrom(previousOffset));
    icalcomponent_add_property(part, icalproperty_new_tzoffsetto(offsets.offsetFromUtc));
    if (!offsets.abbreviation.isEmpty())
        icalcomponent_add_property(part, icalproperty_new_tzname(utf8(offsets.abbreviation).constData()));
    return part;
}

// The zone's VTIMEZONE for the given years: the offset in force at their
// start, then every transition within them, so the file stays short and
// every reader gets the exact offsets.
icalcomponent *timezoneComponent(const QTimeZone &zone, int firstYear, int lastYear)
{
    icalcomponent *timezone = icalcomponent_new_vtimezone();
    icalcomponent_add_property(timezone, icalproperty_new_tzid(zone.id().constData()));
    // The range is half-open in UTC, from 1 January of the first year to 1 January after the last.
    const QDateTime start(QDate(firstYear, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime end(QDate(lastYear + 1, 1, 1), QTime(0, 0), QTimeZone::utc());
    const QTimeZone::OffsetData initial = zone.offsetData(start);
    // The first observance has the same offset before and after, so times before the first
    // transition in the range still have an offset.
    icalcomponent_add_component(timezone, observance(initial, initial.offsetFromUtc, start));
    int previous = initial.offsetFromUtc;
    // Each transition's TZOFFSETFROM is the offset carried in previous from the observance before
    // it.
    for (const QTimeZone::OffsetData &transition : zone.transitions(start, end)) {
        icalcomponent_add_component(timezone, observance(transition, previous, transition.atUtc));
        previous = transition.offsetFromUtc;
    }
    return timezone;
}

// DTSTART: the day alone, or the day and start as local time in the zone
// (in UTC when the zone is UTC).
void addStart(icalcomponent *todo, QDate day, std::optional<qint64> startMinute, const QTimeZone &zone)
{
    if (!startMinute) {
        icalcomponent_set_dtstart(todo, dateValue(day));
        return;
    }
    // The minute of the day splits into hour and minute, e.g. 570 gives 09:30.
    const QDateTime local(day, QTime(int(*startMinute / 60), int(*startMinute % 60)), zone);
    // A UTC zone gives a value ending in Z, and document() then writes no VTIMEZONE.
    if (isUTC(zone)) {
        icalcomponent_set_dtstart(todo, utcTime(InstantClock::fromDateTime(local)));
        return;
    }
    // Otherwise a wall-clock time whose TZID names the VTIMEZONE that document() wrote for these
    // years.
    icalproperty *property = icalproperty_new_dtstart(floatingTime(local));
    icalproperty_add_parameter(property, icalparameter_new_tzid(zone.id().constData()));
    icalcomponent_add_property(todo, property);
}

// Anything but an array, entries that are not strings, and texts libical cannot parse are passed
// over. components chooses whether each text is parsed as a whole component or as one property.
void addKeptProperties(icalcomponent *todo, const TodoJSONValue &kept, bool components)
{
    const TodoJSONValue::Array *texts = kept.array();
    if (!texts)
        return;
    for (const TodoJSONValue &text : *texts) {
        if (!text.string())
            continue;
        const QByteArray bytes = utf8(*text.string());
        if (components) {
            if (icalcomponent *component = icalcomponent_new_from_string(bytes.constData()))
                icalcomponent_add_component(todo, component);
        } else if (icalproperty *property = icalproperty_new_from_string(bytes.constData())) {
            icalcomponent_add_property(todo, property);
        }
    }
}

icalcomponent *vtodo(const TodoItem &item, Instant now, const QTimeZone &zone)
{
    icalcomponent *todo = icalcomponent_new_vtodo();
    // A copy, so the three entries holding imported iCalendar text can be taken out and are not
    // repeated inside the extra-fields JSON.
    TodoItem::ExtraFields extras = item.extraFields;
    const TodoJSONValue keptUID = extras.value(QLatin1String(Fields::uidField));
    const TodoJSONValue keptProperties = extras.value(QLatin1String(Fields::propertiesField));
    const TodoJSONValue keptComponents = extras.value(QLatin1String(Fields::componentsField));
    for (const char *key : {Fields::uidField, Fields::propertiesField, Fields::componentsField})
        extras.remove(QLatin1String(key));

    // A UID kept by the import, one that was not a UUID, goes back as it came; otherwise the id in
    // upper case without braces.
    const QString uid = keptUID.string() ? *keptUID.string() : item.id.toString(QUuid::WithoutBraces).toUpper();
    icalcomponent_set_uid(todo, utf8(uid).constData());
    icalcomponent_set_dtstamp(todo, utcTime(now));
    icalcomponent_set_summary(todo, utf8(item.title).constData());
    if (item.notes)
        icalcomponent_set_description(todo, utf8(*item.notes).constData());

    // A day text that is not a valid date gives no DTSTART or DUE and is kept as written in an X-
    // property.
    const std::optional<QDate> day = calendarDay(item.scheduledDate);
    const std::optional<QDate> deadline = calendarDay(item.deadlineDate);
    if (day)
        addStart(todo, *day, item.startMinute, zone);
    else if (item.scheduledDate)
        addText(todo, Fields::scheduledDate, *item.scheduledDate);
    // A start minute only goes into DTSTART together with a valid day; otherwise it is stored on
    // its own.
    if (!day && item.startMinute)
        addText(todo, Fields::startMinute, QString::number(*item.startMinute));
    if (deadline)
        icalcomponent_add_property(todo, icalproperty_new_due(dateValue(*deadline)));
    else if (item.deadlineDate)
        addText(todo, Fields::deadlineDate, *item.deadlineDate);
    // RFC 5545 allows DURATION only with DTSTART and never beside DUE.
    if (day && !deadline)
        icalcomponent_add_property(todo, icalproperty_new_duration(icaldurationtype_from_int(int(item.durationMinutes * 60))));
    else
        addText(todo, Fields::durationMinutes, QString::number(item.durationMinutes));

    icalcomponent_add_property(todo, icalproperty_new_priority(Fields::calendarPriority(item.priority)));
    if (item.isCompleted) {
        icalcomponent_set_status(todo, ICAL_STATUS_COMPLETED);
        icalcomponent_add_property(todo, icalproperty_new_completed(utcTime(item.updatedAt)));
    } else {
        icalcomponent_set_status(todo, item.archivedAt ? ICAL_STATUS_CANCELLED : ICAL_STATUS_NEEDSACTION);
    }
    // An empty project would make an empty CATEGORIES, so it is flagged by its own X- property
    // instead; no project writes neither.
    if (item.project && !item.project->isEmpty())
        icalcomponent_add_property(todo, icalproperty_new_categories(utf8(*item.project).constData()));
    icalcomponent_add_property(todo, icalproperty_new_created(utcTime(item.createdAt)));
    icalcomponent_add_property(todo, icalproperty_new_lastmodified(utcTime(item.updatedAt)));

    // The exact instants are written here, and the import prefers them over CREATED and
    // LAST-MODIFIED.
    addText(todo, Fields::createdAt, TodoDateCoding::encode(item.createdAt));
    addText(todo, Fields::updatedAt, TodoDateCoding::encode(item.updatedAt));
    if (item.lastFailedAt)
        addText(todo, Fields::lastFailedAt, TodoDateCoding::encode(*item.lastFailedAt));
    if (item.archivedAt)
        addText(todo, Fields::archivedAt, TodoDateCoding::encode(*item.archivedAt));
    addText(todo, Fields::category, rawValue(item.category));
    if (item.project && item.project->isEmpty())
        addText(todo, Fields::emptyProject, QStringLiteral("TRUE"));
    addText(todo, Fields::pinned, item.isPinned ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    addText(todo, Fields::origin, item.origin.rawValue);
    if (item.failedCount > 0)
        addText(todo, Fields::failedCount, QString::number(item.failedCount));
    // The remaining extra fields travel as one compact JSON object.
    if (!extras.isEmpty()) {
        const QJsonObject object = TodoJSONValue(extras).toJson().toObject();
        addText(todo, Fields::extraFields, QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    }
    // Kept texts come last, after everything mapped.
    addKeptProperties(todo, keptProperties, false);
    addKeptProperties(todo, keptComponents, true);
    return todo;
}

} // namespace

namespace TodoCalendarExport {

QByteArray document(const QList<TodoItem> &items, Instant now, const QTimeZone &zone)
{
    icalcomponent *calendar = icalcomponent_vanew(ICAL_VCALENDAR_COMPONENT, icalproperty_new_version("2.0"),
                                                  icalproperty_new_prodid("-//Zedazur//zedazur//KO"), nullptr);
    std::optional<std::pair<int, int>> years; // of the local start times
    for (const TodoItem &item : items) {
        const std::optional<QDate> day = calendarDay(item.scheduledDate);
        if (day && item.startMinute)
            years = std::pair(std::min(day->year(), years ? years->first : day->year()),
                              std::max(day->year(), years ? years->second : day->year()));
    }
    // The VTIMEZONE comes before the todos that name it.
    if (years && !isUTC(zone))
        icalcomponent_add_component(calendar, timezoneComponent(zone, years->first, years->second));
    for (const TodoItem &item : items)
        icalcomponent_add_component(calendar, vtodo(item, now, zone));
    // The _r function returns a buffer the caller owns; it is copied into the QByteArray before
    // being freed, and freeing the calendar frees every component added to it.
    char *text = icalcomponent_as_ical_string_r(calendar);
    QByteArray bytes(text);
    std::free(text);
    icalcomponent_free(calendar);
    return bytes;
}

} // namespace TodoCalendarExport
