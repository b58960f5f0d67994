#pragma once

#include "TodoItem.h"

#include <QByteArray>
#include <QList>

#include <functional>

// Bytes `size` long from `start` of some text.
struct TextRange {
    qsizetype start = 0;
    qsizetype size = 0;
};

// One entry of the todo file: an item, or a deletion record when it carries
// "deletedAt". Deletion records are read but never used as todos.
struct StoredTodoItem {
    TodoItem todoItem;
    std::optional<Instant> deletedAt;
    // Where the entry lies in the decoded text, when those bytes are exactly
    // what encode() writes for the item.
    std::optional<TextRange> writtenText;
};

// The todo file: a JSON array of item objects. An older object shape
// {"items": [...]} is read too; only the array is written.
namespace TodoDocumentCoding {

// Throws TodoCodingError when neither shape decodes; the error is the one
// of the object shape, tried second.
QList<StoredTodoItem> decodeStoredItems(const QByteArray &json);
// The entries without "deletedAt", in order.
QList<TodoItem> activeTodoItems(const QList<StoredTodoItem> &entries);
// The active items of a document, normalised as an in-memory list.
QList<TodoItem> decode(const QByteArray &json);
// Pretty-printed array with sorted keys, every item normalised for storage.
QByteArray encode(const QList<TodoItem> &items);
// encode(), taking an item's text from `writtenText` when it has it: text
// that is exactly what encode() writes for the item.
using WrittenText = std::function<std::optional<QByteArrayView>(const TodoItem &)>;
QByteArray encodeReusing(const QList<TodoItem> &items, const WrittenText &writtenText);

} // namespace TodoDocumentCoding
