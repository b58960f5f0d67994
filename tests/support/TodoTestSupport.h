#pragma once

#include "TodoItem.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <ostream>

// A todo with fixed, readable values; tests change what they need.
TodoItem makeTodo(const QString &title, Instant updatedAt = 100.0, bool isCompleted = false);
// A todo with the given id text (a full UUID).
TodoItem makeTodoWithID(const char *uuid, const QString &title, Instant updatedAt = 100.0);

// `item` changed by `edit` and stamped `updatedAt`, as an editor saves it.
TodoItem editedTodo(TodoItem item, Instant updatedAt, const std::function<void(TodoItem &)> &edit);

QStringList titles(const QList<TodoItem> &items);

// A fresh folder for one test, removed afterwards.
class TestFolder
{
public:
    TestFolder();
    QString path(const QString &name) const;
    QString todoFile() const { return path(QStringLiteral("todos.json")); }

private:
    QTemporaryDir m_dir;
};

void writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Readable failure messages for Qt types in assertions.
void PrintTo(const QString &text, std::ostream *os);
void PrintTo(const TodoItem &item, std::ostream *os);
