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

// Another process holding a todo file's lock (lockf on its lock file, as
// every writer takes it) from construction until destruction, or until
// `holdSeconds` have passed, whichever comes first: a stuck program that a
// test outlives even when what it tests waits for the lock.
class LockHoldingProcess
{
public:
    explicit LockHoldingProcess(const QString &todoFile, double holdSeconds = 30);
    ~LockHoldingProcess();
    LockHoldingProcess(const LockHoldingProcess &) = delete;
    LockHoldingProcess &operator=(const LockHoldingProcess &) = delete;

    // Whether the child took the lock.
    bool holds() const { return m_holds; }
    // Lets go of the lock and waits for the child to end.
    void release();

private:
    int m_child = -1;
    int m_release = -1;
    bool m_holds = false;
};
