/*
 * Turns sync records into compact JSON and back. Writing goes through JsonTextWriter, and each
 * writer function emits its keys in ascending order by hand, so one value always yields one byte
 * string. The merge engine relies on that when it compares encodings to break ties. Reading parses
 * with a simdjson DOM parser and wraps each object in RecordReader, which demands every named key
 * and checks its type. Dates are read as either a bit-pattern string or a number of Unix seconds.
 * Every simdjson value lives only as long as its parser, so readObject builds the whole result
 * while the parser is alive.
 */
#include "LocalSyncCodec.h"

#include "JsonTextWriter.h"
#include "SimdjsonValues_p.h"
#include "TodoCodingError.h"
#include "TodoItemCoding.h"
#include "Utf8Text.h"

namespace {

// A string goes to fromBitPatternString, and a JSON number is taken as Unix seconds. Any other
// type (null, bool, array, object) yields nullopt, which decodeSyncDate turns into an error.
std::optional<Instant> syncDate(const TodoJSONValue &value)
{
    if (const QString *text = value.string())
        return TodoDateCoding::fromBitPatternString(*text);
    if (const double *number = value.number())
        return InstantClock::fromUnixSeconds(*number);
    return std::nullopt;
}

// A peer's instant that is no date (NaN, infinite, beyond QDateTime) is
// refused with the message, never stored.
Instant decodeSyncDate(const TodoJSONValue &value)
{
    // A bit-pattern string can spell any binary64 value, including NaN or infinity. So a parsed
    // instant is still checked with isRepresentable before it is accepted.
    if (const std::optional<Instant> instant = syncDate(value); instant && InstantClock::isRepresentable(*instant))
        return *instant;
    throw TodoCodingError(QStringLiteral("Unsupported local-sync date format"));
}

// ---- Writing: compact, keys in ascending order ----

void writeTombstone(JsonTextWriter &writer, const LocalSyncTombstone &tombstone)
{
    // The keys go in ascending order: deletedAt, deviceID, id. A new field must slot its key into
    // that order, or the output no longer follows the sorted-keys rule.
    writer.beginObject();
    writer.key(QLatin1StringView("deletedAt"));
    writer.string(TodoDateCoding::encode(tombstone.deletedAt));
    writer.key(QLatin1StringView("deviceID"));
    writer.string(tombstone.deviceID);
    writer.key(QLatin1StringView("id"));
    // The id is written as upper-case hexadecimal with hyphens and no braces. This is the same
    // text whose order precedesByCanonicalText reproduces.
    writer.string(QString::fromLatin1(tombstone.id.toByteArray(QUuid::WithoutBraces).toUpper()));
    writer.endObject();
}

// This writes its own "items" key as well as the array. A caller must call it at the spot where
// "items" falls in that caller's ascending key order.
void writeItems(JsonTextWriter &writer, const QList<TodoItem> &items)
{
    writer.key(QLatin1StringView("items"));
    writer.beginArray();
    for (const TodoItem &item : items)
        TodoItemCoding::write(item, writer);
    writer.endArray();
}

// Like writeItems, this emits its own key. "tombstones" is the last key alphabetically in every
// record that has it.
void writeTombstones(JsonTextWriter &writer, const QList<LocalSyncTombstone> &tombstones)
{
    writer.key(QLatin1StringView("tombstones"));
    writer.beginArray();
    for (const LocalSyncTombstone &tombstone : tombstones)
        writeTombstone(writer, tombstone);
    writer.endArray();
}

// The key order is items, protocolVersion, revision, serverDeviceID, tombstones. Snapshots embed
// this same writer under their "document" key.
void writeDocument(JsonTextWriter &writer, const LocalSyncDocument &document)
{
    writer.beginObject();
    writeItems(writer, document.items);
    writer.key(QLatin1StringView("protocolVersion"));
    writer.integer(document.protocolVersion);
    writer.key(QLatin1StringView("revision"));
    writer.unsignedInteger(document.revision);
    writer.key(QLatin1StringView("serverDeviceID"));
    writer.string(document.serverDeviceID);
    writeTombstones(writer, document.tombstones);
    writer.endObject();
}

// Runs one writer callback against a fresh compact writer and takes its bytes, so every encode
// overload shares one style.
template <typename Write>
QByteArray compactJson(Write &&write)
{
    JsonTextWriter writer(JsonTextWriter::Style::compact);
    write(writer);
    return writer.take();
}

// ---- Reading: every key required, unknown keys ignored ----

using Element = simdjson::dom::element;

// Never returns. The key is decoded as UTF-8 into the message: for example, a string under
// protocolVersion gives Expected a 64-bit integer for key "protocolVersion".
[[noreturn]] void wrongType(std::string_view key, const char *expected)
{
    throw TodoCodingError(QStringLiteral("Expected %1 for key \"%2\"").arg(QLatin1StringView(expected), Utf8Text::decoded(key)));
}

// Used for array elements, which have no key. `what` names the expected record in the message.
simdjson::dom::object asObject(Element element, const char *what)
{
    simdjson::dom::object object;
    if (element.get_object().get(object))
        throw TodoCodingError(QStringLiteral("Expected an object for %1").arg(QLatin1StringView(what)));
    return object;
}

// Reads named members of one JSON object with type checks. It holds a simdjson view, so it must
// not outlive the parser that produced the object.
class RecordReader
{
public:
    explicit RecordReader(simdjson::dom::object object) : m_object(object) {}

    // When a key repeats, the last one counts.
    Element required(std::string_view key) const
    {
        // Each lookup scans every member instead of stopping at the first match, which is what
        // makes the last duplicate win. The cost is linear in the object's size per key. A present
        // null is found here and then refused by the typed reader as a wrong type.
        std::optional<Element> found;
        for (const simdjson::dom::key_value_pair member : m_object) {
            if (member.key == key)
                found = member.value;
        }
        if (!found)
            throw TodoCodingError(QStringLiteral("Missing value for key \"%1\"").arg(Utf8Text::decoded(key)));
        return *found;
    }

    QString string(std::string_view key) const
    {
        std::string_view text;
        // get() returns a non-zero error code when the element is not a string. The view points
        // into the parser's buffer until it is decoded into a QString.
        if (required(key).get_string().get(text))
            wrongType(key, "a string");
        return Utf8Text::decoded(text);
    }

    simdjson::dom::array array(std::string_view key) const
    {
        simdjson::dom::array array;
        if (required(key).get_array().get(array))
            wrongType(key, "an array");
        return array;
    }

    RecordReader record(std::string_view key) const
    {
        simdjson::dom::object object;
        if (required(key).get_object().get(object))
            wrongType(key, "an object");
        return RecordReader(object);
    }

    Instant date(std::string_view key) const { return decodeSyncDate(SimdjsonValues::value(required(key))); }

    QUuid uuid(std::string_view key) const { return TodoItemCoding::uuid(string(key)); }

    qint64 signedInteger(std::string_view key) const
    {
        const Element element = required(key);
        // is_int64 is false for numbers written as decimals and for integers above the signed
        // range. Those are refused rather than truncated.
        if (!element.is_int64())
            wrongType(key, "a 64-bit integer");
        return int64_t(element.get_int64());
    }

    // Written as plain digits; exact over the whole unsigned range.
    quint64 unsignedInteger(std::string_view key) const
    {
        const Element element = required(key);
        // Negative numbers and decimals fail is_uint64, so a revision of -1 is refused rather than
        // wrapped to the maximum.
        if (!element.is_uint64())
            wrongType(key, "an unsigned 64-bit integer");
        return uint64_t(element.get_uint64());
    }

private:
    simdjson::dom::object m_object;
};

// Each element must be an object. Items are decoded with the sync date coding, so their dates
// accept the same two forms as tombstone dates.
QList<TodoItem> readItems(simdjson::dom::array array)
{
    QList<TodoItem> items;
    items.reserve(static_cast<qsizetype>(array.size()));
    for (Element element : array)
        items.append(SimdjsonValues::item(asObject(element, "an item"), LocalSyncCodec::dateCoding()));
    return items;
}

LocalSyncTombstone readTombstone(const RecordReader &read)
{
    // Braced-list arguments are evaluated left to right. So when several keys are missing, the
    // error names id first, then deletedAt, then deviceID.
    return {read.uuid("id"), read.date("deletedAt"), read.string("deviceID")};
}

QList<LocalSyncTombstone> readTombstones(simdjson::dom::array array)
{
    QList<LocalSyncTombstone> tombstones;
    tombstones.reserve(static_cast<qsizetype>(array.size()));
    for (Element element : array)
        tombstones.append(readTombstone(RecordReader(asObject(element, "a tombstone"))));
    return tombstones;
}

LocalSyncDocument readDocument(const RecordReader &read)
{
    // Keys are read in this order, so a document missing both revision and items is reported as
    // missing revision.
    return {read.signedInteger("protocolVersion"), read.unsignedInteger("revision"), read.string("serverDeviceID"),
            readItems(read.array("items")), readTombstones(read.array("tombstones"))};
}

// Parses the text and hands its top-level object to `read`, while the parser lives.
template <typename Read>
auto readObject(const QByteArray &json, Read &&read)
{
    simdjson::dom::parser parser;
    // The parser is local, so every element, object and string view it yields is valid only inside
    // this call. `read` must return owned Qt values.
    const Element root = SimdjsonValues::parse(parser, json);
    // A top-level array, string or number is refused here, before any key lookup.
    if (!root.is_object())
        throw TodoCodingError(QStringLiteral("Expected a JSON object"));
    return read(simdjson::dom::object(root.get_object()));
}

} // namespace

namespace LocalSyncCodec {

const TodoDateCoding &dateCoding()
{
    // As a function-local static, this is built once with thread-safe initialisation. It reads
    // dates through decodeSyncDate.
    static const TodoDateCoding coding{decodeSyncDate};
    return coding;
}

QByteArray encode(const LocalSyncDocument &document)
{
    return compactJson([&](JsonTextWriter &writer) { writeDocument(writer, document); });
}

QByteArray encode(const LocalSyncPushRequest &request)
{
    // The key order is baseRevision, deviceID, items, protocolVersion, tombstones. writeItems and
    // writeTombstones supply their keys at those spots.
    return compactJson([&](JsonTextWriter &writer) {
        writer.beginObject();
        writer.key(QLatin1StringView("baseRevision"));
        writer.unsignedInteger(request.baseRevision);
        writer.key(QLatin1StringView("deviceID"));
        writer.string(request.deviceID);
        writeItems(writer, request.items);
        writer.key(QLatin1StringView("protocolVersion"));
        writer.integer(request.protocolVersion);
        writeTombstones(writer, request.tombstones);
        writer.endObject();
    });
}

QByteArray encode(const LocalSyncReplicaSnapshot &snapshot)
{
    // The key order is deviceID, document, protocolVersion. The embedded document gets its own
    // sorted keys from writeDocument.
    return compactJson([&](JsonTextWriter &writer) {
        writer.beginObject();
        writer.key(QLatin1StringView("deviceID"));
        writer.string(snapshot.deviceID);
        writer.key(QLatin1StringView("document"));
        writeDocument(writer, snapshot.document);
        writer.key(QLatin1StringView("protocolVersion"));
        writer.integer(snapshot.protocolVersion);
        writer.endObject();
    });
}

QByteArray encode(const LocalSyncTombstone &tombstone)
{
    return compactJson([&](JsonTextWriter &writer) { writeTombstone(writer, tombstone); });
}

QByteArray encode(const TodoItem &item)
{
    // Uses the same item writer as inside lists. These standalone bytes are what the merge
    // engine's replaces() compares on a tie.
    return compactJson([&](JsonTextWriter &writer) { TodoItemCoding::write(item, writer); });
}

template <>
LocalSyncDocument decode<LocalSyncDocument>(const QByteArray &json)
{
    return readObject(json, [](simdjson::dom::object object) { return readDocument(RecordReader(object)); });
}

template <>
LocalSyncPairRequest decode<LocalSyncPairRequest>(const QByteArray &json)
{
    return readObject(json, [](simdjson::dom::object object) {
        const RecordReader read(object);
        // No field is decoded or checked here. The order nonce, deviceName, clientProof decides
        // which missing key an error names.
        return LocalSyncPairRequest{read.string("nonce"), read.string("deviceName"), read.string("clientProof")};
    });
}

template <>
LocalSyncPushRequest decode<LocalSyncPushRequest>(const QByteArray &json)
{
    return readObject(json, [](simdjson::dom::object object) {
        const RecordReader read(object);
        // The reading order protocolVersion, baseRevision, deviceID, items, tombstones decides
        // which missing key an error names first.
        return LocalSyncPushRequest{read.signedInteger("protocolVersion"), read.unsignedInteger("baseRevision"),
                                    read.string("deviceID"), readItems(read.array("items")),
                                    readTombstones(read.array("tombstones"))};
    });
}

template <>
LocalSyncReplicaSnapshot decode<LocalSyncReplicaSnapshot>(const QByteArray &json)
{
    return readObject(json, [](simdjson::dom::object object) {
        const RecordReader read(object);
        // The nested document is read through record(). A non-object "document" is therefore a
        // wrong-type error for that key rather than for the root.
        return LocalSyncReplicaSnapshot{read.signedInteger("protocolVersion"), read.string("deviceID"),
                                        readDocument(read.record("document"))};
    });
}

template <>
LocalSyncTombstone decode<LocalSyncTombstone>(const QByteArray &json)
{
    return readObject(json, [](simdjson::dom::object object) { return readTombstone(RecordReader(object)); });
}

template <>
TodoItem decode<TodoItem>(const QByteArray &json)
{
    // A lone item has no wrapper: the root object itself is the item.
    return readObject(json, [](simdjson::dom::object object) { return SimdjsonValues::item(object, dateCoding()); });
}

} // namespace LocalSyncCodec
