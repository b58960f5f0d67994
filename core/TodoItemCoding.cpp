#include "TodoItemCoding.h"

#include "TodoCodingError.h"
#include "TodoFieldLimits.h"

#include <cmath>

namespace {

// Reads the keys of one item object; "missing" includes JSON null.
class ItemReader
{
public:
    ItemReader(const QJsonObject &object, const TodoDateCoding &dates) : m_object(object), m_dates(dates) {}

    QJsonValue present(const QString &key) const
    {
        const QJsonValue value = m_object.value(key);
        return value.isNull() ? QJsonValue(QJsonValue::Undefined) : value;
    }

    QJsonValue required(const QString &key) const
    {
        const QJsonValue value = present(key);
        if (value.isUndefined())
            throw TodoCodingError(QStringLiteral("Missing value for key \"%1\"").arg(key));
        return value;
    }

    [[noreturn]] static void wrongType(const QString &key, const char *expected)
    {
        throw TodoCodingError(QStringLiteral("Expected %1 for key \"%2\"").arg(QLatin1String(expected), key));
    }

    static QString string(const QString &key, const QJsonValue &value)
    {
        if (!value.isString())
            wrongType(key, "a string");
        return value.toString();
    }

    static bool boolean(const QString &key, const QJsonValue &value)
    {
        if (!value.isBool())
            wrongType(key, "a boolean");
        return value.toBool();
    }

    static qint64 integer(const QString &key, const QJsonValue &value)
    {
        const double number = value.toDouble(std::nan(""));
        // Whole numbers inside the signed 64-bit range only, as a strict integer reader would.
        if (!value.isDouble() || std::trunc(number) != number || number < -0x1p63 || number >= 0x1p63)
            wrongType(key, "an integer");
        return value.toInteger(static_cast<qint64>(number));
    }

    QString requiredString(const QString &key) const { return string(key, required(key)); }
    bool requiredBool(const QString &key) const { return boolean(key, required(key)); }
    Instant requiredDate(const QString &key) const { return m_dates.decode(required(key)); }

    std::optional<QString> optionalString(const QString &key) const
    {
        const QJsonValue value = present(key);
        return value.isUndefined() ? std::nullopt : std::optional(string(key, value));
    }

    std::optional<qint64> optionalInteger(const QString &key) const
    {
        const QJsonValue value = present(key);
        return value.isUndefined() ? std::nullopt : std::optional(integer(key, value));
    }

    std::optional<bool> optionalBool(const QString &key) const
    {
        const QJsonValue value = present(key);
        return value.isUndefined() ? std::nullopt : std::optional(boolean(key, value));
    }

    std::optional<Instant> optionalDate(const QString &key) const
    {
        const QJsonValue value = present(key);
        return value.isUndefined() ? std::nullopt : std::optional(m_dates.decode(value));
    }

    QUuid id() const
    {
        const QString text = requiredString(QStringLiteral("id"));
        const QUuid uuid = QUuid::fromString(text);
        // QUuid also takes braces; a stored id is the bare hyphenated form.
        if (uuid.isNull() || text.size() != 36)
            throw TodoCodingError(QStringLiteral("Invalid UUID string: %1").arg(text));
        return uuid;
    }

    TodoCategory category() const
    {
        const QJsonValue value = present(QStringLiteral("category"));
        if (!value.isString())
            return TodoCategory::general;
        const QString text = value.toString();
        return todoCategoryFromRawValue(text).value_or(todoCategoryFromStoredValue(text));
    }

    TodoPriority priority() const
    {
        const std::optional<QString> text = optionalString(QStringLiteral("priority"));
        if (!text)
            return TodoPriority::normal;
        if (auto priority = todoPriorityFromRawValue(*text))
            return *priority;
        throw TodoCodingError(QStringLiteral("Cannot initialize TodoPriority from invalid String value %1").arg(*text));
    }

    TodoItem::ExtraFields extraFields() const
    {
        TodoItem::ExtraFields extras;
        for (auto it = m_object.begin(); it != m_object.end(); ++it) {
            if (!TodoItem::isReservedKey(it.key()))
                extras.insert(it.key(), TodoJSONValue::fromJson(it.value()));
        }
        return extras;
    }

private:
    const QJsonObject &m_object;
    const TodoDateCoding &m_dates;
};

} // namespace

namespace TodoItemCoding {

TodoItem decode(const QJsonObject &object, const TodoDateCoding &dates)
{
    const ItemReader read(object, dates);
    TodoItem::Fields fields;
    fields.id = read.id();
    fields.title = read.requiredString(QStringLiteral("title"));
    fields.isCompleted = read.requiredBool(QStringLiteral("isCompleted"));
    fields.createdAt = read.requiredDate(QStringLiteral("createdAt"));
    fields.category = read.category();
    fields.scheduledDate = read.optionalString(QStringLiteral("scheduledDate"));
    fields.startMinute = read.optionalInteger(QStringLiteral("startMinute"));
    fields.durationMinutes = read.optionalInteger(QStringLiteral("durationMinutes")).value_or(30);
    fields.deadlineDate = read.optionalString(QStringLiteral("deadlineDate"));
    fields.project = read.optionalString(QStringLiteral("project"));
    fields.notes = read.optionalString(QStringLiteral("notes"));
    fields.priority = read.priority();
    fields.isPinned = read.optionalBool(QStringLiteral("isPinned")).value_or(false);
    fields.origin = TodoOrigin{read.optionalString(QStringLiteral("origin")).value_or(TodoOrigin::migration().rawValue)};
    fields.failedCount = read.optionalInteger(QStringLiteral("failedCount")).value_or(0);
    fields.lastFailedAt = read.optionalDate(QStringLiteral("lastFailedAt"));
    fields.archivedAt = read.optionalDate(QStringLiteral("archivedAt"));
    fields.updatedAt = read.optionalDate(QStringLiteral("updatedAt"));
    fields.extraFields = read.extraFields();
    return TodoItem(std::move(fields));
}

QJsonObject encode(const TodoItem &item, const TodoDateCoding &dates)
{
    QJsonObject object;
    for (auto it = item.extraFields.begin(); it != item.extraFields.end(); ++it) {
        if (!TodoItem::isReservedKey(it.key()))
            object.insert(it.key(), it.value().toJson());
    }
    const auto putOptional = [&object](const char *key, const auto &value, auto &&convert) {
        if (value)
            object.insert(QLatin1String(key), convert(*value));
    };
    const auto asString = [](const QString &text) { return QJsonValue(text); };
    const auto asDate = [&dates](Instant instant) { return dates.encode(instant); };

    object.insert(QLatin1String("id"), item.id.toString(QUuid::WithoutBraces).toUpper());
    object.insert(QLatin1String("title"), TodoFieldLimits::normalizedTitle(item.title));
    object.insert(QLatin1String("isCompleted"), item.isCompleted);
    object.insert(QLatin1String("createdAt"), dates.encode(item.createdAt));
    object.insert(QLatin1String("category"), rawValue(item.category));
    putOptional("scheduledDate", item.scheduledDate, asString);
    putOptional("startMinute", item.startMinute, [](qint64 minute) { return QJsonValue(minute); });
    object.insert(QLatin1String("durationMinutes"), item.durationMinutes);
    putOptional("deadlineDate", item.deadlineDate, asString);
    putOptional("project", TodoFieldLimits::limited(item.project, TodoFieldLimits::project), asString);
    putOptional("notes", TodoFieldLimits::limited(item.notes, TodoFieldLimits::notes), asString);
    object.insert(QLatin1String("priority"), rawValue(item.priority));
    object.insert(QLatin1String("isPinned"), item.isPinned);
    object.insert(QLatin1String("origin"), item.origin.rawValue);
    object.insert(QLatin1String("failedCount"), item.failedCount);
    putOptional("lastFailedAt", item.lastFailedAt, asDate);
    putOptional("archivedAt", item.archivedAt, asDate);
    object.insert(QLatin1String("updatedAt"), dates.encode(item.updatedAt));
    return object;
}

} // namespace TodoItemCoding
