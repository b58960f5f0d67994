#include "TodoTestSupport.h"

#include "TodoItemCoding.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>

#include <stdexcept>

TodoItem makeTodo(const QString &title, Instant updatedAt, bool isCompleted)
{
    return TodoItem({
        .id = QUuid::createUuid(),
        .title = title,
        .isCompleted = isCompleted,
        .createdAt = 10.0,
        .updatedAt = updatedAt,
    });
}

TodoItem makeTodoWithID(const char *uuid, const QString &title, Instant updatedAt)
{
    TodoItem item = makeTodo(title, updatedAt);
    item.id = QUuid::fromString(QLatin1String(uuid));
    return item;
}

TodoItem editedTodo(TodoItem item, Instant updatedAt, const std::function<void(TodoItem &)> &edit)
{
    edit(item);
    item.updatedAt = updatedAt;
    return item;
}

QStringList titles(const QList<TodoItem> &items)
{
    QStringList result;
    for (const TodoItem &item : items)
        result.append(item.title);
    return result;
}

TestFolder::TestFolder()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TestFolder::path(const QString &name) const
{
    return m_dir.filePath(name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read test file");
    return file.readAll();
}

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

void PrintTo(const TodoItem &item, std::ostream *os)
{
    *os << QJsonDocument(TodoItemCoding::encode(item)).toJson(QJsonDocument::Compact).toStdString();
}
