#include "TodoChangeJournal.h"

#include "JsonTextWriter.h"
#include "SimdjsonValues_p.h"
#include "TodoCodingError.h"
#include "TodoDateCoding.h"
#include "TodoItemCoding.h"
#include "Utf8Text.h"

#include <QFileInfo>

#include <array>

namespace {

// Bumped when an entry's shape changes; lines of another version are skipped.
constexpr int formatVersion = 1;

// Shared by sourceKey and sourceNamed. decodedLine drops a line whose source name is not in this
// table, so stored names must stay as they are.
const std::array<std::pair<TodoChangeJournal::Source, QLatin1StringView>, 4> sourceNames{{
    {TodoChangeJournal::Source::commandLine, QLatin1StringView("commandLine")},
    {TodoChangeJournal::Source::desktop, QLatin1StringView("desktop")},
    {TodoChangeJournal::Source::sync, QLatin1StringView("sync")},
    {TodoChangeJournal::Source::calendarServer, QLatin1StringView("calendarServer")},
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
    // An absent side writes no key at all, and readItem then returns nullopt for it.
    if (!item)
        return;
    writer.key(key);
    TodoItemCoding::write(*item, writer);
}

using JsonObject = simdjson::dom::object;

// The members of an entry's line, as the writer writes them; one missing,
// or of another type, reads as empty, zero or `fallback`.
QString stringMember(JsonObject object, std::string_view key)
{
    std::string_view text;
    // simdjson's get returns a nonzero error when the key is missing or holds another type, which
    // selects the empty result.
    return object[key].get_string().get(text) ? QString() : Utf8Text::decoded(text);
}

bool boolMember(JsonObject object, std::string_view key, bool fallback)
{
    bool value = fallback;
    return object[key].get_bool().get(value) ? fallback : value;
}

qint64 integerMember(JsonObject object, std::string_view key)
{
    int64_t value = 0;
    return object[key].get_int64().get(value) ? 0 : value;
}

std::optional<TodoItem> readItem(JsonObject change, std::string_view key)
{
    simdjson::dom::element value;
    // A missing key means that side is absent. A present key that is not an object throws, and
    // decodedLine then drops the whole line.
    if (change[key].get(value))
        return std::nullopt;
    JsonObject item;
    if (value.get_object().get(item))
        throw TodoCodingError(QStringLiteral("Expected an object"));
    return SimdjsonValues::item(item, TodoDateCoding::todoFile());
}

TodoChange readChange(simdjson::dom::element value)
{
    JsonObject object;
    if (value.get_object().get(object))
        throw TodoCodingError(QStringLiteral("Expected an object"));
    TodoChange change{TodoItemCoding::uuid(stringMember(object, "id")), readItem(object, "before"),
                      readItem(object, "after"), boolMember(object, "lost", false)};
    if (!change.before && !change.after)
        throw TodoCodingError(QStringLiteral("A change without a todo"));
    return change;
}

// The entry with its todos left out, for one too large to keep.
TodoChangeJournal::Entry withoutTodos(TodoChangeJournal::Entry entry)
{
    // The count is taken before clearing. With complete set to false, touchedCount reports it in
    // place of the now-empty list.
    entry.todoCount = entry.changes.size();
    entry.changes.clear();
    entry.complete = false;
    return entry;
}

} // namespace

TodoChangeJournal::TodoChangeJournal(const QString &todoFilePath, FileSystem &files)
    : m_todoFilePath(todoFilePath), m_path(pathFor(todoFilePath)), m_files(&files)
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

QString TodoChangeJournal::pathFor(const QString &todoFilePath)
{
    const QFileInfo file(todoFilePath);
    return file.absolutePath() + QStringLiteral("/Backups/") + file.fileName() + QStringLiteral(".journal");
}

void TodoChangeJournal::append(const Entry &entry) const
{
    const std::unique_ptr<FileSystem::Lock> lock = m_files->lockTodoFile(m_todoFilePath);
    appendLocked(entry);
}

void TodoChangeJournal::appendLocked(const Entry &entry) const
{
    if (entry.changes.isEmpty() && entry.complete)
        return;
    QByteArray line = encodedLine(entry);
    // maximumEntryBytes is 8 MiB / 4 = 2 MiB. An entry whose line comes to 3 MiB is stored with
    // its action, source and count only.
    if (line.size() > maximumEntryBytes)
        line = encodedLine(withoutTodos(entry));

    // No stamp means there is no journal yet, so the Backups folder is created first. Example of
    // the bound check: 7.9 MiB already stored plus a 0.2 MiB line passes 8 MiB, so compaction runs
    // before the append.
    const std::optional<FileSystem::Stamp> stamp = m_files->stamp(m_path);
    if (!stamp)
        m_files->createFolder(QFileInfo(m_path).absolutePath());
    else if (stamp->size + line.size() > maximumBytes)
        compactLocked(line.size());
    // The line feed before the entry ends a torn line a crash may have left.
    const std::unique_ptr<FileSystem::WritableFile> file = m_files->openForAppending(m_path);
    // Each entry brings its own leading and trailing line feed, so neighbouring entries are
    // separated by an empty line, which readers skip.
    file->append('\n' + line + '\n');
    file->syncAndClose();
    // Syncs the folder only after creating the file, so that the new file's entry in the folder
    // reaches the disk.
    if (!stamp)
        m_files->syncFolder(QFileInfo(m_path).absolutePath());
}

QList<QByteArray> TodoChangeJournal::newestLinesLocked(qint64 maximumBytes) const
{
    // Only the tail is read: a journal another program let grow past any
    // bound is still read and compacted.
    // A line the tail cuts does not decode, and is skipped like a torn one.
    const std::optional<QByteArray> bytes = m_files->readTailIfExists(m_path, maximumBytes);
    // Splitting the bytes on line feeds yields the empty lines between entries, and a cut first
    // line, among the results.
    return bytes ? bytes->split('\n') : QList<QByteArray>();
}

void TodoChangeJournal::compactLocked(qint64 incomingBytes) const
{
    // Reads only the newest 4 MiB, since compaction keeps no more than half the bound.
    const QList<QByteArray> lines = newestLinesLocked(maximumBytes / 2);
    // The newest entries that leave room for the incoming one in half the bound.
    qint64 room = maximumBytes / 2 - incomingBytes;
    qsizetype first = lines.size();
    // Walks from the newest line backward and stops at the first decodable line that does not fit.
    // Older, smaller lines are dropped too, which keeps the kept entries contiguous. Empty and
    // undecodable lines cost nothing and are not kept.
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
    // Replaces the file atomically, so a crash leaves either the old journal or the compacted one.
    // The caller's append then adds the incoming line.
    m_files->writeAtomically(m_path, kept);
}

QList<TodoChangeJournal::Entry> TodoChangeJournal::entries() const
{
    // Reading takes the lock for reading only.
    const std::unique_ptr<FileSystem::Lock> lock = m_files->lockTodoFile(m_todoFilePath, FileSystem::LockUse::readOnly);
    return entriesLocked();
}

QList<TodoChangeJournal::Entry> TodoChangeJournal::entriesLocked() const
{
    QList<Entry> entries;
    // Lines come in file order, so the entries are oldest first.
    for (const QByteArray &line : newestLinesLocked(maximumBytes)) {
        if (std::optional<Entry> entry = line.isEmpty() ? std::nullopt : decodedLine(line))
            entries.append(std::move(*entry));
    }
    return entries;
}

QByteArray TodoChangeJournal::encodedLine(const Entry &entry)
{
    // Keys are written in alphabetical order within each object.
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
    // Written for every entry, but decodedLine reads it back only when `complete` is false.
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
    // Read with the todo file's reader: Qt's JSON reader drops a U+FEFF that
    // starts a string, and a todo's text must come back as it was.
    // A parser of its own: one kept would hold the largest line's buffers.
    simdjson::dom::parser parser;
    JsonObject object;
    try {
        if (SimdjsonValues::parse(parser, line).get_object().get(object))
            return std::nullopt;
    } catch (const TodoCodingError &) {
        return std::nullopt;
    }
    // A missing version reads as 0 and so is skipped like any other version.
    if (integerMember(object, "version") != formatVersion)
        return std::nullopt;
    const std::optional<Source> source = sourceNamed(stringMember(object, "source"));
    const std::optional<Instant> at = TodoDateCoding::fromBitPatternString(stringMember(object, "at"));
    if (!source || !at)
        return std::nullopt;
    Entry entry;
    entry.at = *at;
    entry.source = *source;
    entry.action = stringMember(object, "action");
    // A missing "complete" reads as true, so an entry without it is treated as undoable.
    entry.complete = boolMember(object, "complete", true);
    if (!entry.complete)
        entry.todoCount = integerMember(object, "count");
    simdjson::dom::array changes;
    // An entry without a "changes" array is still returned, with no changes.
    if (object["changes"].get_array().get(changes))
        return entry;
    try {
        for (const simdjson::dom::element change : changes)
            entry.changes.append(readChange(change));
    } catch (const TodoCodingError &) {
        // One unreadable change drops the whole entry, so an entry is never listed with only part
        // of its changes.
        return std::nullopt;
    }
    return entry;
}
