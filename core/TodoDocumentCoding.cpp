#include "TodoDocumentCoding.h"

#include "TodoCodingError.h"
#include "TodoItemCoding.h"
#include "TodoState.h"

#include "JsonTextWriter.h"
#include "SimdjsonValues_p.h"

namespace {

using Element = simdjson::dom::element;

// With `layout`, also tells where each entry's text is when it is exactly
// what encode() writes.
StoredTodoItem decodeEntry(Element element, WrittenLayout *layout)
{
    simdjson::dom::object object;
    if (element.get_object().get(object))
        throw TodoCodingError(QStringLiteral("Expected an object for a stored todo"));
    // Only its presence is used: an entry marked deleted stays deleted even
    // when its instant is no date.
    std::optional<Instant> deletedAt;
    if (Element marker; !object["deletedAt"].get(marker) && !marker.is_null())
        deletedAt = TodoDateCoding::todoFile().decode(SimdjsonValues::value(marker));
    if (!layout)
        return {SimdjsonValues::item(object, TodoDateCoding::todoFile()), deletedAt, std::nullopt};
    auto [item, writtenText] = SimdjsonValues::item(object, TodoDateCoding::todoFile(), *layout);
    return {std::move(item), deletedAt, writtenText};
}

QList<StoredTodoItem> decodeEntries(simdjson::dom::array array, WrittenLayout *layout)
{
    QList<StoredTodoItem> entries;
    entries.reserve(static_cast<qsizetype>(array.size()));
    for (Element element : array)
        entries.append(decodeEntry(element, layout));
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
    return decodeEntries(items, nullptr); // a shape encode() never writes
}

} // namespace

namespace TodoDocumentCoding {

QList<StoredTodoItem> decodeStoredItems(const QByteArray &json)
{
    // Some editors start a UTF-8 file with a byte order mark; it is no JSON.
    const QByteArrayView byteOrderMark("\xEF\xBB\xBF");
    const qsizetype start = QByteArrayView(json).startsWith(byteOrderMark) ? byteOrderMark.size() : 0;
    simdjson::dom::parser parser;
    const Element root = SimdjsonValues::parse(parser, json, start);
    simdjson::dom::array array;
    if (root.get_array().get(array))
        return decodeObjectShape(root);
    try {
        WrittenLayout layout(json, start);
        return decodeEntries(array, &layout);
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
    return encodeReusing(items, [](const TodoItem &) { return std::nullopt; }).bytes;
}

EncodedDocument encodeReusing(const QList<TodoItem> &items, const WrittenText &writtenText)
{
    // Writing applies the string normalisation of storage itself.
    JsonTextWriter writer(JsonTextWriter::Style::indented, items.size() * 512);
    writer.beginArray();
    qsizetype openItemsEnd = writer.size();
    for (const TodoItem &item : items) {
        if (const std::optional<QByteArrayView> text = writtenText(item))
            writer.verbatim(*text);
        else
            TodoItemCoding::write(item, writer);
        if (!item.isCompleted)
            openItemsEnd = writer.size();
    }
    writer.endArray();
    return {writer.take(), openItemsEnd};
}

std::optional<EncodedDocument> withOpenItemAdded(const EncodedDocument &document, const TodoItem &item)
{
    // encode() puts "[", then each item after "\n    " (the first) or
    // ",\n    " (the others), then "\n]\n" ("]\n" when empty). The items on
    // either side of the offset are copied as one run each, and the writer
    // puts the separators between them and the new item.
    static constexpr QByteArrayView firstItem("[\n    "), nextItem(",\n    "), end("\n]\n"), emptyEnd("]\n");
    const QByteArrayView text(document.bytes);
    const qsizetype at = document.openItemsEnd;
    if (item.isCompleted || at < 1 || at > text.size() || text.front() != '[')
        return std::nullopt;
    const QByteArrayView before = text.first(at), after = text.sliced(at);
    const bool hasBefore = at > 1, hasAfter = after.size() > end.size();
    // Between "[" and a following item there is no comma.
    const QByteArrayView afterSeparator = hasBefore ? nextItem : firstItem.sliced(1);
    const bool encodersShape = !hasBefore && !hasAfter
        ? after == emptyEnd
        : (!hasBefore || before.startsWith(firstItem)) && after.endsWith(end)
            && (!hasAfter || after.startsWith(afterSeparator));
    if (!encodersShape)
        return std::nullopt;

    JsonTextWriter writer(JsonTextWriter::Style::indented, text.size() + 4096);
    writer.beginArray();
    if (hasBefore)
        writer.verbatim(before.sliced(firstItem.size()));
    TodoItemCoding::write(item, writer);
    const qsizetype openItemsEnd = writer.size();
    if (hasAfter)
        writer.verbatim(after.sliced(afterSeparator.size()).chopped(end.size()));
    writer.endArray();
    return EncodedDocument{writer.take(), openItemsEnd};
}

} // namespace TodoDocumentCoding
