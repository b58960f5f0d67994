#pragma once

#include "FileSystem.h"
#include "Instant.h"
#include "TodoChange.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The journal of the changes made to one todo file on this computer, kept
// so that a change can be listed and undone. It lives in the "Backups"
// folder beside the todo file (so deleting all local data removes it) as
// "Backups/<todo file name>.journal": one compact JSON entry per line.
//
// Only the todos a change touched are recorded, each before and after, so
// recording costs what the change costs, not what the list costs.
//
// Bound: the file stays within maximumBytes (8 MiB). An append that would
// pass it first rewrites the file (atomically) with the newest entries that
// fit in half of it. An entry that alone would take more than
// maximumEntryBytes keeps its source, action and count but not its todos
// (`complete` false): it is listed but cannot be undone.
//
// Crash safety: an entry is appended with one write and flushed to the disk
// (FileSystem::openForAppending, then syncAndClose); every entry starts and ends with a line feed,
// so a torn last line left by a crash is a line of its own, which reading
// skips, as it skips any line that does not decode.
//
// Concurrency: every access runs under the todo file's locks
// (FileSystem::lockTodoFile). The *Locked functions are for a caller that
// already holds them (FileTodoRepository records its writes this way, in the
// same locked step that writes the todo file); the others take them.
class TodoChangeJournal
{
public:
    // Which program on this computer made a change: `sync` is the phone
    // sync (its server or the tool's peer), `calendarServer` the sync with a
    // calendar server (CalDAV), by the desktop program or the tool.
    enum class Source { commandLine, desktop, sync, calendarServer };

    struct Entry {
        Instant at = 0;
        Source source = Source::commandLine;
        // What the program did, for the history: the command's name ("rm",
        // "undo", "import", "pull"), or empty.
        QString action;
        QList<TodoChange> changes;
        // False when the todos were too large to keep (see the bound).
        bool complete = true;
        // How many todos an incomplete entry touched.
        qsizetype todoCount = 0;

        // How many todos the change touched.
        qsizetype touchedCount() const { return complete ? changes.size() : todoCount; }

        friend bool operator==(const Entry &, const Entry &) = default;
    };

    static constexpr qint64 maximumBytes = qint64(8) << 20;
    static constexpr qint64 maximumEntryBytes = maximumBytes / 4;

    // `files` must outlive the value.
    explicit TodoChangeJournal(const QString &todoFilePath, FileSystem &files = FileSystem::system());

    // <folder of the todo file>/Backups/<todo file name>.journal
    static QString pathFor(const QString &todoFilePath);
    const QString &path() const { return m_path; }

    // Records an entry; one without changes is not recorded. Throws
    // PosixError when the folder or file cannot be written.
    void append(const Entry &entry) const;
    void appendLocked(const Entry &entry) const;

    // The entries, oldest first; none when there is no journal. Lines that
    // do not decode (a torn tail) are skipped; of a journal grown past
    // maximumBytes by another program, only the newest maximumBytes are read.
    QList<Entry> entries() const;
    QList<Entry> entriesLocked() const;

    // "commandLine", "desktop", "sync", "calendarServer": how a source is
    // stored.
    static QLatin1StringView sourceKey(Source source);

    // The line an entry is stored as, and back; none for a line that does
    // not decode.
    static QByteArray encodedLine(const Entry &entry);
    static std::optional<Entry> decodedLine(QByteArrayView line);

private:
    void compactLocked(qint64 incomingBytes) const;
    // The lines within the journal's last `maximumBytes` bytes.
    QList<QByteArray> newestLinesLocked(qint64 maximumBytes) const;

    QString m_todoFilePath;
    QString m_path;
    FileSystem *m_files;
};
