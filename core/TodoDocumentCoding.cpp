#include "TodoDocumentCoding.h"

#include "TodoCodingError.h"
#include "TodoItemCoding.h"
#include "TodoState.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonDocument parse(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw TodoCodingError(QStringLiteral("The data is not valid JSON: %1 at offset %2").arg(error.errorString()).arg(error.offset));
    return document;
}

QList<StoredTodoItem> decodeEntries(const QJsonArray &array)
{
    QList<StoredTodoItem> entries;
    entries.reserve(array.size());
    for (const QJsonValue &element : array) {
        if (!element.isObject())
            throw TodoCodingError(QStringLiteral("Expected an object for a stored todo"));
        const QJsonObject object = element.toObject();
        const QJsonValue deletedAt = object.value(QLatin1String("deletedAt"));
        entries.append({TodoItemCoding::decode(object),
                        deletedAt.isUndefined() || deletedAt.isNull()
                            ? std::nullopt
                            : std::optional(TodoDateCoding::todoFile().decode(deletedAt))});
    }
    return entries;
}

QList<StoredTodoItem> decodeObjectShape(const QJsonDocument &document)
{
    if (!document.isObject())
        throw TodoCodingError(QStringLiteral("Expected an array of todos or an object with \"items\""));
    const QJsonValue items = document.object().value(QLatin1String("items"));
    if (!items.isArray())
        throw TodoCodingError(QStringLiteral("Expected an array for key \"items\""));
    return decodeEntries(items.toArray());
}

} // namespace

namespace TodoDocumentCoding {

QList<StoredTodoItem> decodeStoredItems(const QByteArray &json)
{
    const QJsonDocument document = parse(json);
    if (!document.isArray())
        return decodeObjectShape(document);
    try {
        return decodeEntries(document.array());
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
    QJsonArray array;
    for (const TodoItem &item : items)
        array.append(TodoItemCoding::encode(item.normalizedForStorage()));
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace TodoDocumentCoding
