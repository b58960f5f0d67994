#include "LocalSyncCodec.h"

#include "JsonMemberText.h"
#include "TodoCodingError.h"
#include "TodoItemCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QVariant>

#include <charconv>

namespace {

QJsonValue encodeSyncDate(Instant instant)
{
    return TodoDateCoding::bitPatternString(instant);
}

Instant decodeSyncDate(const QJsonValue &value)
{
    if (value.isString()) {
        if (auto instant = TodoDateCoding::fromBitPatternString(value.toString()))
            return *instant;
    } else if (value.isDouble()) {
        return InstantClock::fromUnixSeconds(value.toDouble());
    }
    throw TodoCodingError(QStringLiteral("Unsupported local-sync date format"));
}

QString uuidText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// ---- Writing ----

QByteArray compact(const QJsonValue &value)
{
    // Qt writes only arrays and objects at the top: wrap the value, then unwrap it.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.sliced(1, wrapped.size() - 2);
}

// A compact object written member by member, for records holding a revision:
// QJsonValue keeps integers only up to the signed 64-bit range.
class SortedObjectWriter
{
public:
    void insert(const QString &key, const QJsonValue &value) { m_members.insert(key, compact(value)); }
    void insertUnsigned(const QString &key, quint64 value) { m_members.insert(key, QByteArray::number(value)); }
    void insertEncoded(const QString &key, const QByteArray &json) { m_members.insert(key, json); }

    QByteArray bytes() const
    {
        QByteArray json("{");
        for (auto it = m_members.begin(); it != m_members.end(); ++it) {
            if (it != m_members.begin())
                json += ',';
            json += compact(it.key()) + ':' + it.value();
        }
        return json + '}';
    }

private:
    // QString order is the UTF-16 order QJsonObject sorts its keys by.
    QMap<QString, QByteArray> m_members;
};

QJsonObject tombstoneObject(const LocalSyncTombstone &tombstone)
{
    return {{QStringLiteral("id"), uuidText(tombstone.id)},
            {QStringLiteral("deletedAt"), encodeSyncDate(tombstone.deletedAt)},
            {QStringLiteral("deviceID"), tombstone.deviceID}};
}

QJsonArray itemsArray(const QList<TodoItem> &items)
{
    QJsonArray array;
    for (const TodoItem &item : items)
        array.append(TodoItemCoding::encode(item, LocalSyncCodec::dateCoding()));
    return array;
}

QJsonArray tombstonesArray(const QList<LocalSyncTombstone> &tombstones)
{
    QJsonArray array;
    for (const LocalSyncTombstone &tombstone : tombstones)
        array.append(tombstoneObject(tombstone));
    return array;
}

// ---- Reading ----

// The keys of one record object. Unsigned integers are read exactly; for
// that the reader knows the whole text and the record's path inside it.
class RecordReader
{
public:
    explicit RecordReader(const QJsonObject &object, const QByteArray &json = {}, const QStringList &path = {})
        : m_object(object), m_json(json), m_path(path) {}

    QString string(const QString &key) const
    {
        const QJsonValue value = required(key);
        if (!value.isString())
            wrongType(key, "a string");
        return value.toString();
    }

    QJsonArray array(const QString &key) const
    {
        const QJsonValue value = required(key);
        if (!value.isArray())
            wrongType(key, "an array");
        return value.toArray();
    }

    RecordReader record(const QString &key) const
    {
        const QJsonValue value = required(key);
        if (!value.isObject())
            wrongType(key, "an object");
        return RecordReader(value.toObject(), m_json, m_path + QStringList{key});
    }

    Instant date(const QString &key) const { return decodeSyncDate(required(key)); }

    QUuid uuid(const QString &key) const
    {
        const QString text = string(key);
        const QUuid id = QUuid::fromString(text);
        // QUuid also takes braces; the protocol uses the bare hyphenated form.
        if (id.isNull() || text.size() != 36)
            throw TodoCodingError(QStringLiteral("Invalid UUID string: %1").arg(text));
        return id;
    }

    qint64 signedInteger(const QString &key) const
    {
        // Qt keeps every JSON integer of the signed 64-bit range exactly, as a long long.
        const QVariant number = required(key).toVariant();
        if (number.typeId() != QMetaType::LongLong)
            wrongType(key, "a 64-bit integer");
        return number.toLongLong();
    }

    quint64 unsignedInteger(const QString &key) const
    {
        static constexpr qint64 exactInDouble = qint64(1) << 53;
        const QJsonValue value = required(key);
        if (!value.isDouble() || value.toDouble() < 0)
            wrongType(key, "an unsigned 64-bit integer");
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong && number.toLongLong() < exactInDouble)
            return quint64(number.toLongLong());
        // Larger numbers may have passed through a double inside Qt: take
        // the digits from the text instead.
        return exactDigits(key);
    }

private:
    QJsonValue required(const QString &key) const
    {
        const auto it = m_object.constFind(key);
        if (it == m_object.constEnd())
            throw TodoCodingError(QStringLiteral("Missing value for key \"%1\"").arg(key));
        return *it;
    }

    quint64 exactDigits(const QString &key) const
    {
        const std::optional<QByteArrayView> text = JsonMemberText::find(m_json, m_path + QStringList{key});
        quint64 number = 0;
        if (!text || text->isEmpty())
            wrongType(key, "an unsigned 64-bit integer");
        const char *end = text->data() + text->size();
        const auto [stop, error] = std::from_chars(text->data(), end, number);
        if (error != std::errc() || stop != end)
            wrongType(key, "an unsigned 64-bit integer");
        return number;
    }

    [[noreturn]] static void wrongType(const QString &key, const char *expected)
    {
        throw TodoCodingError(QStringLiteral("Expected %1 for key \"%2\"").arg(QLatin1String(expected), key));
    }

    QJsonObject m_object;
    QByteArray m_json;
    QStringList m_path;
};

QJsonObject parseObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw TodoCodingError(QStringLiteral("The data is not valid JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        throw TodoCodingError(QStringLiteral("Expected a JSON object"));
    return document.object();
}

QJsonObject elementObject(const QJsonValue &element, const char *what)
{
    if (!element.isObject())
        throw TodoCodingError(QStringLiteral("Expected an object for %1").arg(QLatin1String(what)));
    return element.toObject();
}

TodoItem readItem(const QJsonObject &object)
{
    return TodoItemCoding::decode(object, LocalSyncCodec::dateCoding());
}

LocalSyncTombstone readTombstone(const RecordReader &read)
{
    return {read.uuid(QStringLiteral("id")), read.date(QStringLiteral("deletedAt")), read.string(QStringLiteral("deviceID"))};
}

QList<TodoItem> readItems(const QJsonArray &array)
{
    QList<TodoItem> items;
    items.reserve(array.size());
    for (const QJsonValue &element : array)
        items.append(readItem(elementObject(element, "an item")));
    return items;
}

QList<LocalSyncTombstone> readTombstones(const QJsonArray &array)
{
    QList<LocalSyncTombstone> tombstones;
    tombstones.reserve(array.size());
    for (const QJsonValue &element : array)
        tombstones.append(readTombstone(RecordReader(elementObject(element, "a tombstone"))));
    return tombstones;
}

LocalSyncDocument readDocument(const RecordReader &read)
{
    return {read.signedInteger(QStringLiteral("protocolVersion")), read.unsignedInteger(QStringLiteral("revision")),
            read.string(QStringLiteral("serverDeviceID")), readItems(read.array(QStringLiteral("items"))),
            readTombstones(read.array(QStringLiteral("tombstones")))};
}

} // namespace

namespace LocalSyncCodec {

const TodoDateCoding &dateCoding()
{
    static const TodoDateCoding coding{encodeSyncDate, decodeSyncDate};
    return coding;
}

QByteArray encode(const LocalSyncDocument &document)
{
    SortedObjectWriter object;
    object.insert(QStringLiteral("items"), itemsArray(document.items));
    object.insert(QStringLiteral("protocolVersion"), document.protocolVersion);
    object.insertUnsigned(QStringLiteral("revision"), document.revision);
    object.insert(QStringLiteral("serverDeviceID"), document.serverDeviceID);
    object.insert(QStringLiteral("tombstones"), tombstonesArray(document.tombstones));
    return object.bytes();
}

QByteArray encode(const LocalSyncPushRequest &request)
{
    SortedObjectWriter object;
    object.insertUnsigned(QStringLiteral("baseRevision"), request.baseRevision);
    object.insert(QStringLiteral("deviceID"), request.deviceID);
    object.insert(QStringLiteral("items"), itemsArray(request.items));
    object.insert(QStringLiteral("protocolVersion"), request.protocolVersion);
    object.insert(QStringLiteral("tombstones"), tombstonesArray(request.tombstones));
    return object.bytes();
}

QByteArray encode(const LocalSyncReplicaSnapshot &snapshot)
{
    SortedObjectWriter object;
    object.insert(QStringLiteral("deviceID"), snapshot.deviceID);
    object.insertEncoded(QStringLiteral("document"), encode(snapshot.document));
    object.insert(QStringLiteral("protocolVersion"), snapshot.protocolVersion);
    return object.bytes();
}

QByteArray encode(const LocalSyncTombstone &tombstone)
{
    return QJsonDocument(tombstoneObject(tombstone)).toJson(QJsonDocument::Compact);
}

QByteArray encode(const TodoItem &item)
{
    return QJsonDocument(TodoItemCoding::encode(item, dateCoding())).toJson(QJsonDocument::Compact);
}

template <>
LocalSyncDocument decode<LocalSyncDocument>(const QByteArray &json)
{
    return readDocument(RecordReader(parseObject(json), json));
}

template <>
LocalSyncPushRequest decode<LocalSyncPushRequest>(const QByteArray &json)
{
    const RecordReader read(parseObject(json), json);
    return {read.signedInteger(QStringLiteral("protocolVersion")), read.unsignedInteger(QStringLiteral("baseRevision")),
            read.string(QStringLiteral("deviceID")), readItems(read.array(QStringLiteral("items"))),
            readTombstones(read.array(QStringLiteral("tombstones")))};
}

template <>
LocalSyncReplicaSnapshot decode<LocalSyncReplicaSnapshot>(const QByteArray &json)
{
    const RecordReader read(parseObject(json), json);
    return {read.signedInteger(QStringLiteral("protocolVersion")), read.string(QStringLiteral("deviceID")),
            readDocument(read.record(QStringLiteral("document")))};
}

template <>
LocalSyncTombstone decode<LocalSyncTombstone>(const QByteArray &json)
{
    return readTombstone(RecordReader(parseObject(json)));
}

template <>
TodoItem decode<TodoItem>(const QByteArray &json)
{
    return readItem(parseObject(json));
}

} // namespace LocalSyncCodec
