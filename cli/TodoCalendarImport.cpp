#include "TodoCalendarImport.h"

#include "TodoCalendarFields.h"
#include "TodoDateCoding.h"
#include "TodoState.h"

#include <QDate>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>

#include <libical/ical.h>

#include <cstdlib>
#include <memory>

namespace Fields = TodoCalendarFields;

namespace {

// Names the ids of todos whose UID is not a UUID.
const QUuid uidNamespace = QUuid::fromString(QStringLiteral("{5c0f2b9e-6a43-4e57-9d2b-3f1c7a8e2d41}"));

// A null pointer from libical gives an empty text.
QString text(const char *utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// For strings the _r functions allocate for the caller: converted, then freed.
QString owned(char *utf8)
{
    const QString result = QString::fromUtf8(utf8);
    std::free(utf8);
    return result;
}

// One property as a single unfolded line, without its line end.
QString propertyLine(icalproperty *property)
{
    QString line = owned(icalproperty_as_ical_string_r(property));
    // A line break followed by a space or tab is an iCalendar continuation, so dropping both
    // rejoins the line; trimmed() removes the final line end.
    line.replace(QStringLiteral("\r\n "), QString()).replace(QStringLiteral("\r\n\t"), QString());
    return line.trimmed();
}

Instant fromTimeType(icaltimetype time)
{
    return InstantClock::fromUnixSeconds(double(icaltime_as_timet_with_zone(time, icaltimezone_get_utc_timezone())));
}

QDate dateOf(icaltimetype time)
{
    return QDate(time.year, time.month, time.day);
}

// A date-time as the day and minute in `zone`: zoned and UTC times are
// converted, floating times are taken as they read.
std::pair<QDate, qint64> localDayAndMinute(icaltimetype time, const QTimeZone &zone)
{
    // A zoned or Z time is an exact instant shown in `zone`, e.g. 20240305T233000Z in a +09:00
    // zone gives 2024-03-06 and minute 510.
    if (time.zone || icaltime_is_utc(time)) {
        const time_t seconds = icaltime_as_timet_with_zone(time, time.zone ? time.zone : icaltimezone_get_utc_timezone());
        const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, zone);
        return {local.date(), local.time().hour() * 60 + local.time().minute()};
    }
    // A floating time is already wall-clock, so `zone` is not applied.
    return {dateOf(time), time.hour * 60 + time.minute};
}

std::optional<Instant> exactInstant(const QString &digits)
{
    return TodoDateCoding::fromBitPatternString(digits);
}

// What the counts of left-out things read like.
class SkipCounter
{
public:
    // Counts are kept per message text, whose %1 takes the count in lines().
    void count(const QString &kind) { ++m_counts[kind]; }
    QStringList lines() const
    {
        QStringList result;
        // QMap orders the lines by message text, not by when each skip was met.
        for (auto it = m_counts.begin(); it != m_counts.end(); ++it)
            result.append(it.key().arg(it.value()));
        return result;
    }

private:
    QMap<QString, int> m_counts;
};

QString componentSkip(icalcomponent_kind kind)
{
    switch (kind) {
    case ICAL_VEVENT_COMPONENT: return QStringLiteral("건너뜀: 일정(VEVENT) %1개 — 할 일이 아니에요");
    case ICAL_VJOURNAL_COMPONENT: return QStringLiteral("건너뜀: 일지(VJOURNAL) %1개 — 할 일이 아니에요");
    case ICAL_VFREEBUSY_COMPONENT: return QStringLiteral("건너뜀: 바쁜 시간(VFREEBUSY) %1개 — 할 일이 아니에요");
    default:
        // The second argument puts %1 back so lines() can still fill in the count.
        return QStringLiteral("건너뜀: %1 %2개 — 할 일이 아니에요").arg(text(icalcomponent_kind_to_string(kind)), QStringLiteral("%1"));
    }
}

class TodoReader
{
public:
    TodoReader(icalcomponent *calendar, Instant now, const QTimeZone &zone) : m_calendar(calendar), m_now(now), m_zone(zone) {}

    TodoCalendarImport::Reading::Todo read(icalcomponent *vtodo, SkipCounter &skips)
    {
        // Properties are handled in file order, and each field's rule decides which of two values
        // wins.
        for (icalproperty *p = icalcomponent_get_first_property(vtodo, ICAL_ANY_PROPERTY); p;
             p = icalcomponent_get_next_property(vtodo, ICAL_ANY_PROPERTY))
            property(p, skips);
        // Sub-components are not read, only kept whole as text so the export can write them back.
        for (icalcomponent *c = icalcomponent_get_first_component(vtodo, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(vtodo, ICAL_ANY_COMPONENT))
            m_components.append(owned(icalcomponent_as_ical_string_r(c)));
        return finish();
    }

private:
    void keep(icalproperty *p) { m_properties.append(propertyLine(p)); }

    void property(icalproperty *p, SkipCounter &skips)
    {
        switch (icalproperty_isa(p)) {
        case ICAL_UID_PROPERTY: m_uid = text(icalproperty_get_uid(p)); break;
        case ICAL_SUMMARY_PROPERTY: m_fields.title = text(icalproperty_get_summary(p)); break;
        case ICAL_DESCRIPTION_PROPERTY: m_fields.notes = text(icalproperty_get_description(p)); break;
        case ICAL_DTSTART_PROPERTY: start(withZone(icalproperty_get_dtstart(p), p), p); break;
        case ICAL_DUE_PROPERTY: due(withZone(icalproperty_get_due(p), p), p); break;
        case ICAL_DURATION_PROPERTY:
            // Seconds become whole minutes by integer division, e.g. 90 seconds gives 1.
            m_fields.durationMinutes = icaldurationtype_as_int(icalproperty_get_duration(p)) / 60;
            break;
        case ICAL_PRIORITY_PROPERTY: m_fields.priority = Fields::todoPriority(icalproperty_get_priority(p)); break;
        case ICAL_STATUS_PROPERTY: m_status = icalproperty_get_status(p); break;
        case ICAL_COMPLETED_PROPERTY: m_completed = true; break;
        case ICAL_PERCENTCOMPLETE_PROPERTY:
            // A PERCENT-COMPLETE of 100 also marks it done, and the property is kept too, since no
            // field holds the percentage.
            m_completed = m_completed || icalproperty_get_percentcomplete(p) >= 100;
            keep(p);
            break;
        case ICAL_CATEGORIES_PROPERTY: categories(p); break;
        // The first CREATED wins, and an exact instant already taken from X-ZEDAZUR-CREATED-AT
        // stands over it.
        case ICAL_CREATED_PROPERTY: m_created = m_created ? m_created : fromTimeType(icalproperty_get_created(p)); break;
        case ICAL_LASTMODIFIED_PROPERTY:
            m_modified = m_modified ? m_modified : fromTimeType(icalproperty_get_lastmodified(p));
            break;
        case ICAL_DTSTAMP_PROPERTY: break; // written anew at each export
        case ICAL_RRULE_PROPERTY:
            skips.count(QStringLiteral("반복 규칙(RRULE)이 있는 할 일 %1개는 첫 날짜로만 가져왔어요 — 규칙은 보관해 두었다가 내보낼 때 다시 써요"));
            keep(p);
            break;
        case ICAL_X_PROPERTY: ours(p); break;
        default: keep(p); break;
        }
    }

    // The zone a TZID names: the file's VTIMEZONE, else the system's
    // zone of that name; a time whose zone is unknown stays floating.
    icaltimetype withZone(icaltimetype time, icalproperty *p) const
    {
        icalparameter *tzid = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        // Only a date-time that has a TZID and no zone yet is looked up.
        if (!tzid || time.zone || icaltime_is_date(time))
            return time;
        const char *name = icalparameter_get_tzid(tzid);
        time.zone = icalcomponent_get_timezone(m_calendar, name);
        if (!time.zone)
            time.zone = icaltimezone_get_builtin_timezone(name);
        return time;
    }

    void start(icaltimetype time, icalproperty *p)
    {
        // A null DTSTART gives no day and is kept as text.
        if (icaltime_is_null_time(time))
            return keep(p);
        if (icaltime_is_date(time)) {
            m_fields.scheduledDate = dateOf(time).toString(Qt::ISODate);
            return;
        }
        const auto [day, minute] = localDayAndMinute(time, m_zone);
        // The day may differ from the one written in the file, since it is taken in `zone`.
        m_fields.scheduledDate = day.toString(Qt::ISODate);
        m_fields.startMinute = minute;
    }

    void due(icaltimetype time, icalproperty *p)
    {
        if (icaltime_is_null_time(time))
            return keep(p);
        // Only the day in `zone` is kept; a time of day on DUE is lost.
        m_fields.deadlineDate = (icaltime_is_date(time) ? dateOf(time) : localDayAndMinute(time, m_zone).first).toString(Qt::ISODate);
    }

    void categories(icalproperty *p)
    {
        const QStringList names = text(icalproperty_get_categories(p)).split(u',', Qt::SkipEmptyParts);
        // Only the first CATEGORIES with a non-empty name sets the project; later ones are kept
        // whole.
        if (m_fields.project || names.isEmpty())
            return keep(p);
        // For example, "Work,Home,Urgent" gives project Work and a kept CATEGORIES:Home,Urgent.
        m_fields.project = names.first().trimmed();
        if (names.size() > 1) {
            icalproperty *rest = icalproperty_new_categories(names.mid(1).join(u',').toUtf8().constData());
            keep(rest);
            // keep() has already copied its text, so the temporary property is freed here.
            icalproperty_free(rest);
        }
    }

    // X-ZEDAZUR-START-MINUTE does not replace a minute DTSTART set. X-ZEDAZUR-EMPTY-PROJECT gives
    // an empty project only when none is set yet. An X- name not listed is kept like any unknown
    // property.
    void ours(icalproperty *p)
    {
        const QByteArray name = icalproperty_get_x_name(p);
        const QString value = text(icalproperty_get_x(p));
        // An exact instant that does not decode falls back to the standard property's value when
        // one was read, else to now.
        if (name == Fields::createdAt)
            m_created = exactInstant(value).value_or(m_created.value_or(m_now));
        else if (name == Fields::updatedAt)
            m_modified = exactInstant(value).value_or(m_modified.value_or(m_now));
        else if (name == Fields::lastFailedAt)
            m_fields.lastFailedAt = exactInstant(value);
        else if (name == Fields::archivedAt)
            m_archived = exactInstant(value);
        else if (name == Fields::category)
            m_fields.category = todoCategoryFromStoredValue(value);
        else if (name == Fields::pinned)
            m_fields.isPinned = value.compare(QStringLiteral("TRUE"), Qt::CaseInsensitive) == 0;
        else if (name == Fields::origin)
            m_fields.origin = TodoOrigin{value};
        else if (name == Fields::failedCount)
            m_fields.failedCount = value.toLongLong();
        else if (name == Fields::startMinute)
            m_fields.startMinute = m_fields.startMinute ? m_fields.startMinute : std::optional(value.toLongLong());
        else if (name == Fields::durationMinutes)
            m_fields.durationMinutes = value.toLongLong();
        else if (name == Fields::scheduledDate)
            m_fields.scheduledDate = value;
        else if (name == Fields::deadlineDate)
            m_fields.deadlineDate = value;
        else if (name == Fields::emptyProject)
            m_fields.project = m_fields.project.value_or(QString());
        else if (name == Fields::extraFields)
            extraFields(value);
        else
            keep(p);
    }

    void extraFields(const QString &json)
    {
        // Invalid JSON, or JSON that is not an object, adds no fields.
        const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
        const TodoJSONValue value = TodoJSONValue::fromJson(document.object());
        if (const TodoJSONValue::Object *object = value.object())
            m_fields.extraFields.insert(*object);
    }

    TodoCalendarImport::Reading::Todo finish()
    {
        // A UID that parses as a UUID becomes the id. Any other gets a version 5 UUID derived from
        // it in the fixed namespace, so importing the same file twice gives the same ids.
        const QUuid id = QUuid::fromString(m_uid);
        if (!id.isNull()) {
            m_fields.id = id;
        } else {
            m_fields.id = QUuid::createUuidV5(uidNamespace, m_uid);
            // The original UID is kept so the export writes it back instead of the derived id.
            if (!m_uid.isEmpty())
                m_fields.extraFields.insert(QLatin1String(Fields::uidField), m_uid);
        }
        // A blank or whitespace-only SUMMARY gets a placeholder title.
        if (m_fields.title.trimmed().isEmpty())
            m_fields.title = QStringLiteral("(제목 없음)");
        m_fields.isCompleted = m_completed || m_status == ICAL_STATUS_COMPLETED;
        if (m_status == ICAL_STATUS_CANCELLED && !m_archived)
            m_archived = m_modified.value_or(m_now);
        m_fields.archivedAt = m_archived;
        m_fields.createdAt = m_created.value_or(m_now);
        m_fields.updatedAt = m_modified.value_or(m_now);
        m_fields.extraFields.insert(texts(QLatin1String(Fields::propertiesField), m_properties));
        m_fields.extraFields.insert(texts(QLatin1String(Fields::componentsField), m_components));
        // The two flags say whether the file gave these times, so merge() can tell them from the
        // now fallback.
        return {TodoItem(m_fields), m_created.has_value(), m_modified.has_value()};
    }

    static TodoItem::ExtraFields texts(const QString &key, const QStringList &lines)
    {
        // Nothing kept means no such extra field at all, rather than an empty array.
        if (lines.isEmpty())
            return {};
        TodoJSONValue::Array array;
        for (const QString &line : lines)
            array.append(line);
        return {{key, array}};
    }

    icalcomponent *m_calendar;
    Instant m_now;
    // A reference to the zone passed to read(), where each reader lives and ends.
    const QTimeZone &m_zone;
    TodoItem::Fields m_fields{.origin = TodoOrigin::manual()};
    QString m_uid;
    icalproperty_status m_status = ICAL_STATUS_NONE;
    bool m_completed = false;
    std::optional<Instant> m_created, m_modified, m_archived;
    QStringList m_properties, m_components;
};

using ComponentPointer = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

QList<icalcomponent *> calendars(icalcomponent *root)
{
    // libical wraps several top-level VCALENDARs in an XROOT, whose VCALENDAR children are walked;
    // a single VCALENDAR is its own list.
    if (icalcomponent_isa(root) != ICAL_XROOT_COMPONENT)
        return {root};
    QList<icalcomponent *> result;
    for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
         c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
        result.append(c);
    return result;
}

bool sameContent(TodoItem incoming, const TodoCalendarImport::Reading::Todo &todo, const TodoItem &existing)
{
    if (!todo.hasCreated)
        incoming.createdAt = existing.createdAt;
    // Times the file lacks must not count as changes: without CREATED the existing creation time
    // is borrowed, and updatedAt is never compared.
    incoming.updatedAt = existing.updatedAt;
    return incoming.normalizedForStorage() == existing.normalizedForStorage();
}

} // namespace

namespace TodoCalendarImport {

Reading read(const QByteArray &document, Instant now, const QTimeZone &zone)
{
    // The unique_ptr frees the parsed tree on every exit, including the throw below.
    ComponentPointer root(icalcomponent_new_from_string(document.constData()), &icalcomponent_free);
    if (!root || (icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT && icalcomponent_isa(root.get()) != ICAL_XROOT_COMPONENT))
        throw ReadError("iCalendar(VCALENDAR) 문서가 아니에요");
    Reading reading;
    SkipCounter skips;
    for (icalcomponent *calendar : calendars(root.get())) {
        for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT); c;
             c = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
            const icalcomponent_kind kind = icalcomponent_isa(c);
            // VTIMEZONEs are used only through withZone and are not counted as skipped.
            if (kind == ICAL_VTIMEZONE_COMPONENT)
                continue;
            if (kind != ICAL_VTODO_COMPONENT) {
                skips.count(componentSkip(kind));
            } else if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
                skips.count(QStringLiteral("건너뜀: 반복 할 일의 예외(RECURRENCE-ID) %1개 — 반복을 옮길 수 없어요"));
            } else {
                reading.todos.append(TodoReader(calendar, now, zone).read(c, skips));
            }
        }
    }
    reading.skipped = skips.lines();
    return reading;
}

Merge merge(const QList<TodoItem> &current, const QList<Reading::Todo> &imported, Instant now)
{
    Merge result;
    QList<TodoItem> items = current;
    QHash<QUuid, qsizetype> positions;
    for (qsizetype i = 0; i < items.size(); ++i)
        positions.insert(items[i].id, i);
    for (const Reading::Todo &todo : imported) {
        const auto position = positions.constFind(todo.item.id);
        if (position == positions.cend()) {
            positions.insert(todo.item.id, items.size());
            items.append(todo.item);
            ++result.added;
            continue;
        }
        TodoItem &existing = items[*position];
        // Equal content counts as unchanged whatever the times say.
        if (sameContent(todo.item, todo, existing)) {
            ++result.unchanged;
        } else if (todo.hasModified && existing.updatedAt > todo.item.updatedAt) {
            ++result.keptNewer;
        } else {
            // The replacement keeps the local creation time unless the file gave one, and takes
            // the file's modification time or, when it has none, now.
            const Instant createdAt = todo.hasCreated ? todo.item.createdAt : existing.createdAt;
            existing = todo.item;
            existing.createdAt = createdAt;
            existing.updatedAt = todo.hasModified ? todo.item.updatedAt : now;
            ++result.changed;
        }
    }
    // Normalised, one per id, completed last, as every list is kept.
    result.items = TodoState(items).items;
    return result;
}

} // namespace TodoCalendarImport
