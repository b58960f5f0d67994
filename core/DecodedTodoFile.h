#pragma once

#include "TodoDocumentCoding.h"

#include <QByteArray>
#include <QList>

#include <optional>

// The todo file as read: its bytes, the list they decode to
// (TodoDocumentCoding::decode), and the text of every item that is exactly
// what the encoder writes for it. Writing a list copies the text of each item
// still there unchanged instead of encoding it again.
class DecodedTodoFile
{
public:
    DecodedTodoFile() = default;
    // Throws TodoCodingError as TodoDocumentCoding::decode does.
    explicit DecodedTodoFile(QByteArray bytes);

    const QByteArray &bytes() const { return m_bytes; }
    const QList<TodoItem> &items() const { return m_items; }

    // How many items' text is known to be what the encoder writes.
    qsizetype writtenTextCount() const;
    // TodoDocumentCoding::encode(items), byte for byte.
    QByteArray encode(const QList<TodoItem> &items) const;
    // The same, with where its open items end.
    TodoDocumentCoding::EncodedDocument encodeDocument(const QList<TodoItem> &items) const;

private:
    QByteArray m_bytes;
    QList<TodoItem> m_items;
    // The active entries in file order, each with its text when that is
    // what the encoder writes for it.
    QList<TodoItem> m_read;
    QList<std::optional<TextRange>> m_writtenText;
};
