#include "TodoChangeJournal.h"

#include "JsonTextWriter.h"
#include "TodoCodingError.h"
#include "TodoDateCoding.h"
#include "TodoItemCoding.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace {

// Bumped when an entry's shape changes; lines of another version are skipped.
constexpr int formatVersion = 1;

const std::array<std::pair<TodoChangeJournal::Source, QLatin1StringView>, 3> sourceNames{{
    {TodoChangeJournal::Source::commandLine, QLatin1StringView("commandLine")},
    {TodoChangeJournal::Source::desktop, QLatin1StringView("desktop")},
    {TodoChangeJournal::Source::sync, QLatin1StringView("sync")},
}};

std::optional<TodoChangeJournal::Source> sourceNamed(const QString &text)
{
    for (const auto &[value, name] : sourceNames) {
        if (text == name)
            return value;
    }
    return std::nullopt;
}

void writeItem(JsonTextWriter &writer, QLatin1StringView key, const std::optional<TodoItem> &item)
{
    if (!item)
        return;
    writer.key(key);
    TodoItemCoding::write(*item, writer);
}

std::optional<TodoItem> readItem(const QJsonValue &value)
{
    if (value.isUndefined())
        return std::nullopt;
    if (!value.isObject())
        throw TodoCodingError(QStringLiteral("Expected an object"));
    return TodoItemCoding::decode(value.toObject());
}

TodoChange readChange(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    TodoChange change{TodoItemCoding::uuid(object.value(QLatin1StringView("id")).toString()),
                      readItem(object.value(QLatin1StringView("before"))),
                      readItem(object.value(QLatin1StringView("after"))),
                      object.value(QLatin1StringView("lost")).toBool()};
    if (!change.before && !change.after)
        throw TodoCodingError(QStringLiteral("A change without a todo"));
    return change;
}

// The entry with its todos left out, for one too large to keep.
TodoChangeJournal::Entry withoutTodos(TodoChangeJournal::Entry entry)
{
    entry.todoCount = entry.changes.size();
    entry.changes.clear();
    entry.complete = false;
    return entry;
}

} // namespace

TodoChangeJournal::TodoChangeJournal(const QString &todoFileURL, FileSystem &files)
    : m_todoFileURL(todoFileURL), m_path(pathFor(todoFileURL)), m_files(&files)
{
}

QLatin1StringView TodoChangeJournal::sourceKey(Source source)
{
    for (const auto &[value, name] : sourceNames) {
        if (value == source)
            return name;
    }
    return {};
}

QString TodoChangeJournal::pathFor(const QString &todoFileURL)
{
    const QFileInfo file(todoFileURL);
    return file.absolutePath() + QStringLiteral("/Backups/") + file.fileName() + QStringLiteral(".journal");
}

void TodoChangeJournal::append(const Entry &entry) const
{
    const std::unique_ptr<FileSystem::Lock> lock = m_files->lockTodoFile(m_todoFileURL);
    appendLocked(entry);
}

void TodoChangeJournal::appendLocked(const Entry &entry) const
{
    if (entry.changes.isEmpty() && entry.complete)
        return;
    QByteArray line = encodedLine(entry);
    if (line.size() > maximumEntryBytes)
        line = encodedLine(withoutTodos(entry));

    const std::optional<FileSystem::Stamp> stamp = m_files->stamp(m_path);
    if (!stamp)
        m_files->createFolder(QFileInfo(m_path).absolutePath());
    else if (stamp->size + line.size() > maximumBytes)
        compactLocked(line.size());
    // The line feed before the entry ends a torn line a crash may have left.
    const std::unique_ptr<FileSystem::WritableFile> file = m_files->openForAppending(m_path);
    file->append('\n' + line + '\n');
    file->syncAndClose();
    if (!stamp)
        m_files->syncFolder(QFileInfo(m_path).absolutePath());
}

void TodoChangeJournal::compactLocked(qint64 incomingBytes) const
{
    const std::optional<QByteArray> bytes = m_files->readIfExists(m_path);
    const QList<QByteArray> lines = bytes ? bytes->split('\n') : QList<QByteArray>();
    // The newest entries that leave room for the incoming one in half the bound.
    qint64 room = maximumBytes / 2 - incomingBytes;
    qsizetype first = lines.size();
    while (first > 0) {
        const QByteArray &line = lines[first - 1];
        if (!line.isEmpty() && decodedLine(line)) {
            if (line.size() + 2 > room)
                break;
            room -= line.size() + 2;
        }
        --first;
    }
    QByteArray kept;
    for (qsizetype i = first; i < lines.size(); ++i) {
        if (!lines[i].isEmpty() && decodedLine(lines[i]))
            kept += '\n' + lines[i] + '\n';
    }
    m_files->writeAtomically(m_path, kept);
}

QList<TodoChangeJournal::Entry> TodoChangeJournal::entries() const
{
    const std::unique_ptr<FileSystem::Lock> lock = m_files->lockTodoFile(m_todoFileURL, FileSystem::LockUse::readOnly);
    return entriesLocked();
}

QList<TodoChangeJournal::Entry> TodoChangeJournal::entriesLocked() const
{
    QList<Entry> entries;
    const std::optional<QByteArray> bytes = m_files->readIfExists(m_path);
    if (!bytes)
        return entries;
    for (const QByteArray &line : bytes->split('\n')) {
        if (std::optional<Entry> entry = line.isEmpty() ? std::nullopt : decodedLine(line))
            entries.append(std::move(*entry));
    }
    return entries;
}

QByteArray TodoChangeJournal::encodedLine(const Entry &entry)
{
    JsonTextWriter writer(JsonTextWriter::Style::compact);
    writer.beginObject();
    writer.key(QLatin1StringView("action"));
    writer.string(entry.action);
    writer.key(QLatin1StringView("at"));
    writer.string(TodoDateCoding::encode(entry.at));
    writer.key(QLatin1StringView("changes"));
    writer.beginArray();
    for (const TodoChange &change : entry.changes) {
        writer.beginObject();
        writeItem(writer, QLatin1StringView("after"), change.after);
        writeItem(writer, QLatin1StringView("before"), change.before);
        writer.key(QLatin1StringView("id"));
        writer.string(change.id.toString(QUuid::WithoutBraces));
        if (change.lostInConflict) {
            writer.key(QLatin1StringView("lost"));
            writer.boolean(true);
        }
        writer.endObject();
    }
    writer.endArray();
    writer.key(QLatin1StringView("complete"));
    writer.boolean(entry.complete);
    writer.key(QLatin1StringView("count"));
    writer.integer(entry.touchedCount());
    writer.key(QLatin1StringView("source"));
    writer.string(QString(sourceKey(entry.source)));
    writer.key(QLatin1StringView("version"));
    writer.integer(formatVersion);
    writer.endObject();
    return writer.take();
}

std::optional<TodoChangeJournal::Entry> TodoChangeJournal::decodedLine(QByteArrayView line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QLatin1StringView("version")).toInt() != formatVersion)
        return std::nullopt;
    const std::optional<Source> source = sourceNamed(object.value(QLatin1StringView("source")).toString());
    const std::optional<Instant> at =
        TodoDateCoding::fromBitPatternString(object.value(QLatin1StringView("at")).toString());
    if (!source || !at)
        return std::nullopt;
    Entry entry;
    entry.at = *at;
    entry.source = *source;
    entry.action = object.value(QLatin1StringView("action")).toString();
    entry.complete = object.value(QLatin1StringView("complete")).toBool(true);
    if (!entry.complete)
        entry.todoCount = object.value(QLatin1StringView("count")).toInteger();
    try {
        for (const QJsonValue &change : object.value(QLatin1StringView("changes")).toArray())
            entry.changes.append(readChange(change));
    } catch (const TodoCodingError &) {
        return std::nullopt;
    }
    return entry;
}
