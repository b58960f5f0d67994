#include "TodoTestSupport.h"

#include "TodoItemCoding.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QJsonDocument>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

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

LockHoldingProcess::LockHoldingProcess(const QString &todoFile, double holdSeconds)
{
    const QFileInfo file(todoFile);
    QDir().mkpath(file.absolutePath());
    const QByteArray lockPath = QFile::encodeName(file.absolutePath() + QStringLiteral("/.") + file.fileName()
                                                  + QStringLiteral(".lock"));
    int ready[2];
    int release[2];
    // Close-on-exec: a program the test starts meanwhile must not hold the
    // release pipe open, or closing it would never tell the child to go.
    if (::pipe2(ready, O_CLOEXEC) != 0 || ::pipe2(release, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    m_child = ::fork();
    if (m_child == 0) {
        // Only system calls from here on.
        ::close(ready[0]);
        ::close(release[1]);
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        const char taken = fd >= 0 && ::lockf(fd, F_LOCK, 0) == 0 ? 1 : 0;
        (void)::write(ready[1], &taken, 1);
        pollfd wait{release[0], POLLIN, 0};
        ::poll(&wait, 1, static_cast<int>(holdSeconds * 1000));
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    m_release = release[1];
    char taken = 0;
    m_holds = m_child > 0 && ::read(ready[0], &taken, 1) == 1 && taken == 1;
    ::close(ready[0]);
}

LockHoldingProcess::~LockHoldingProcess()
{
    release();
}

void LockHoldingProcess::release()
{
    if (m_release >= 0)
        ::close(m_release);
    m_release = -1;
    if (m_child > 0)
        ::waitpid(m_child, nullptr, 0);
    m_child = -1;
}
