#include "SharedSchedule.h"

#include "TodoCodingError.h"
#include "TodoFieldLimits.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Plain JSON reading of optional keys: missing or null is absent, a value of
// another type fails the whole payload.
class ObjectReader
{
public:
    // Holds a reference, so the object must outlive the reader, as the locals in decode and
    // decodeItem do.
    explicit ObjectReader(const QJsonObject &object) : m_object(object) {}

    std::optional<QString> string(const char *key) const
    {
        return read(key, &QJsonValue::isString, [](const QJsonValue &value) { return value.toString(); });
    }

    std::optional<bool> boolean(const char *key) const
    {
        return read(key, &QJsonValue::isBool, [](const QJsonValue &value) { return value.toBool(); });
    }

    std::optional<double> number(const char *key) const
    {
        return read(key, &QJsonValue::isDouble, [](const QJsonValue &value) { return value.toDouble(); });
    }

    std::optional<qint64> integer(const char *key) const
    {
        const std::optional<double> value = number(key);
        if (!value)
            return std::nullopt;
        // Whole numbers in [-2^63, 2^63) only: 3.0 gives 3 and 2.5 throws; the upper bound is open
        // because 2^63 does not fit in qint64.
        if (std::trunc(*value) != *value || *value < -0x1p63 || *value >= 0x1p63)
            fail(key);
        return static_cast<qint64>(*value);
    }

    std::optional<QJsonArray> array(const char *key) const
    {
        return read(key, &QJsonValue::isArray, [](const QJsonValue &value) { return value.toArray(); });
    }

private:
    template <typename Convert>
    auto read(const char *key, bool (QJsonValue::*hasType)() const, Convert convert) const
        -> std::optional<decltype(convert(QJsonValue()))>
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // A key that is missing or holds null reads as absent, not as a failure.
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!(value.*hasType)())
            fail(key);
        return convert(value);
    }

    [[noreturn]] static void fail(const char *key)
    {
        throw TodoCodingError(QStringLiteral("Unexpected value type for key \"%1\"").arg(QLatin1String(key)));
    }

    const QJsonObject &m_object;
};

SharedSchedule::BigThreeItem decodeItem(const QJsonValue &value)
{
    // One non-object entry fails the whole payload, not only that entry.
    if (!value.isObject())
        throw TodoCodingError(QStringLiteral("Expected an object for a big-three item"));
    const QJsonObject object = value.toObject();
    const ObjectReader read(object);
    return {
        .id = read.string("id"),
        .index = read.integer("index"),
        .title = read.string("title"),
        .done = read.boolean("done"),
        .enabled = read.boolean("enabled"),
    };
}

bool isShown(const SharedSchedule::BigThreeItem &item)
{
    // An absent enabled flag counts as hidden, and so does a title of only white space.
    return item.enabled.value_or(false) && !TodoFieldLimits::trimmed(item.title.value_or(QString())).isEmpty();
}

TodoItem scheduleItem(const SharedSchedule::BigThreeItem &item, Instant reference)
{
    // Without an id the index names the widget: index 2 gives "big3-2", and no index gives
    // "big3-0".
    const QString widgetID = item.id.value_or(QStringLiteral("big3-%1").arg(item.index.value_or(0)));
    return TodoItem({
        .id = SharedSchedule::stableID(widgetID),
        .title = item.title.value_or(QString()), // trimmed and limited by TodoItem
        .isCompleted = item.done.value_or(false),
        .createdAt = reference,
        .category = TodoCategory::general,
        .durationMinutes = 30,
        .priority = TodoPriority::normal,
        .isPinned = false,
        .origin = TodoOrigin::manual(),
        .failedCount = 0,
        .updatedAt = reference,
    });
}

std::optional<QString> readPayloadText(const QString &path)
{
    QSettings preferences(path, QSettings::NativeFormat);
    const QVariant value = preferences.value(SharedSchedule::bigThreePayloadKey());
    // A read error and a non-string value both yield none, so a damaged file and a missing key
    // look the same to the caller.
    if (preferences.status() != QSettings::NoError || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

namespace SharedSchedule {

QString appGroupIdentifier()
{
    return QStringLiteral("group.app.zedazur.home");
}

QString bigThreePayloadKey()
{
    return QStringLiteral("bigThreeWidgetPayload");
}

BigThreePayload BigThreePayload::decode(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw TodoCodingError(QStringLiteral("The big-three payload is not a JSON object"));
    const QJsonObject object = document.object();
    const ObjectReader read(object);
    BigThreePayload payload{.date = read.string("date"), .updatedAt = read.number("updatedAt")};
    // A missing or null items key leaves items none, which loadTodayScheduleItems reports as none;
    // an empty array gives an empty list.
    if (const std::optional<QJsonArray> items = read.array("items")) {
        payload.items.emplace();
        for (const QJsonValue &item : *items)
            payload.items->append(decodeItem(item));
    }
    return payload;
}

QString userConfigDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

std::optional<QString> preferencesFilePath(const QString &appGroupIdentifier, const QString &configDirectory)
{
    // Rejecting '/' and NUL keeps the identifier a single file name inside the directory:
    // "group.x" under "/cfg" gives "/cfg/group.x.conf".
    if (appGroupIdentifier.isEmpty() || appGroupIdentifier.contains(u'/') || appGroupIdentifier.contains(QChar(0)))
        return std::nullopt;
    return configDirectory + u'/' + appGroupIdentifier + QStringLiteral(".conf");
}

std::optional<QList<TodoItem>> loadTodayScheduleItems(const QString &appGroupIdentifier,
                                                      const QString &configDirectory)
{
    const std::optional<QString> path = preferencesFilePath(appGroupIdentifier, configDirectory);
    if (!path)
        return std::nullopt;
    const std::optional<QString> text = readPayloadText(*path);
    if (!text)
        return std::nullopt;
    BigThreePayload payload;
    try {
        // Decoding failures end here as none, the same result as a missing file.
        payload = BigThreePayload::decode(text->toUtf8());
    } catch (const TodoCodingError &) {
        return std::nullopt;
    }
    if (!payload.items)
        return std::nullopt;

    // updatedAt is read as milliseconds, so 1500 becomes 1.5 seconds; without it every item is
    // stamped with the current time.
    const Instant reference =
        payload.updatedAt ? InstantClock::fromUnixSeconds(*payload.updatedAt / 1000.0) : InstantClock::now();
    QList<BigThreeItem> shown;
    std::copy_if(payload.items->cbegin(), payload.items->cend(), std::back_inserter(shown), isShown);
    // Stable, so entries with equal indices, missing ones sorting as 0, keep their payload order.
    std::stable_sort(shown.begin(), shown.end(), [](const BigThreeItem &left, const BigThreeItem &right) {
        return left.index.value_or(0) < right.index.value_or(0);
    });
    QList<TodoItem> items;
    items.reserve(shown.size());
    for (const BigThreeItem &item : shown)
        items.append(scheduleItem(item, reference));
    return items;
}

QUuid stableID(const QString &text)
{
    // The 64-bit hash is written big-endian into both halves to fill all 16 bytes, so the id
    // depends only on the text's hash under the global seed.
    const quint64 hash = qHash(text, QHashSeed::globalSeed());
    QByteArray bytes(16, Qt::Uninitialized);
    qToBigEndian(hash, bytes.data());
    qToBigEndian(hash, bytes.data() + 8);
    return QUuid::fromRfc4122(bytes);
}

} // namespace SharedSchedule
