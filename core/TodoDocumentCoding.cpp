#include "TodoDocumentCoding.h"

#include "TodoCodingError.h"
#include "TodoItemCoding.h"
#include "TodoState.h"

#include "JsonTextWriter.h"
#include "SimdjsonValues_p.h"

namespace {

using Element = simdjson::dom::element;

StoredTodoItem decodeEntry(Element element)
{
    simdjson::dom::object object;
    if (element.get_object().get(object))
        throw TodoCodingError(QStringLiteral("Expected an object for a stored todo"));
    TodoItemCoding::ItemReader reader(TodoDateCoding::todoFile());
    std::optional<Instant> deletedAt;
    for (const simdjson::dom::key_value_pair member : object) {
        if (member.key == "deletedAt") {
            const TodoJSONValue value = SimdjsonValues::value(member.value);
            if (!value.isNull())
                deletedAt = TodoDateCoding::todoFile().decode(value);
        } else {
            reader.member(member.key, SimdjsonValues::inputValue(member.value));
        }
    }
    return {reader.finish(), deletedAt};
}

QList<StoredTodoItem> decodeEntries(simdjson::dom::array array)
{
    QList<StoredTodoItem> entries;
    entries.reserve(static_cast<qsizetype>(array.size()));
    for (Element element : array)
        entries.append(decodeEntry(element));
    return entries;
}

QList<StoredTodoItem> decodeObjectShape(Element root)
{
    simdjson::dom::object object;
    if (root.get_object().get(object))
        throw TodoCodingError(QStringLiteral("Expected an array of todos or an object with \"items\""));
    simdjson::dom::array items;
    if (object["items"].get_array().get(items))
        throw TodoCodingError(QStringLiteral("Expected an array for key \"items\""));
    return decodeEntries(items);
}

} // namespace

namespace TodoDocumentCoding {

QList<StoredTodoItem> decodeStoredItems(const QByteArray &json)
{
    simdjson::dom::parser parser;
    const Element root = SimdjsonValues::parse(parser, json);
    simdjson::dom::array array;
    if (root.get_array().get(array))
        return decodeObjectShape(root);
    try {
        return decodeEntries(array);
    } catch (const TodoCodingError &arrayError) {
        // An array is never the object shape, so that attempt fails too; its
        // error is the one reported, naming what broke the array.
        throw TodoCodingError(QStringLiteral("Expected an object with \"items\"; as an array: %1")
                                  .arg(QString::fromStdString(arrayError.what())));
    }
}

QList<TodoItem> activeTodoItems(const QList<StoredTodoItem> &entries)
{
    QList<TodoItem> items;
    items.reserve(entries.size());
    for (const StoredTodoItem &entry : entries) {
        if (!entry.deletedAt)
            items.append(entry.todoItem);
    }
    return items;
}

QList<TodoItem> decode(const QByteArray &json)
{
    return TodoState(activeTodoItems(decodeStoredItems(json))).items;
}

QByteArray encode(const QList<TodoItem> &items)
{
    struct TextSink : TodoItemCoding::FieldSink {
        JsonTextWriter writer{JsonTextWriter::Style::indented};
        void string(QLatin1StringView key, const QString &value) override { writer.key(key); writer.string(value); }
        void integer(QLatin1StringView key, qint64 value) override { writer.key(key); writer.integer(value); }
        void boolean(QLatin1StringView key, bool value) override { writer.key(key); writer.boolean(value); }
        void extra(const QString &key, const TodoJSONValue &value) override { writer.key(key); writer.value(value); }
    } sink;
    sink.writer.beginArray();
    for (const TodoItem &item : items) {
        sink.writer.beginObject();
        TodoItemCoding::writeFields(item.normalizedForStorage(), sink);
        sink.writer.endObject();
    }
    sink.writer.endArray();
    return sink.writer.take();
}

} // namespace TodoDocumentCoding
