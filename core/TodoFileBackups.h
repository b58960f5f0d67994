#pragma once

#include "FileSystem.h"
#include "Instant.h"
#include "TodoItem.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

// Good copies of a todo file, kept in the "Backups" folder beside it so that
// a file damaged by something else (another program, a disk fault, a hand
// edit) can be brought back.
//
// A day copy "<name>-YYYY-MM-DD.json" ("todos-2026-12-17.json" for
// "todos.json") holds the list as a program last read or wrote it on that
// day (the desktop program refreshes it at most every refreshInterval);
// the keptDays newest days stay. The migration's "…-before-local-only-….json" copies count as good
// copies too. A damaged file set aside by restore() is never removed or
// overwritten here, and never counts as a good copy.
//
// Deleting all local data removes the folder with the rest. Files are 0600
// in a 0700 folder, like the todo file. Safe from any thread; each call
// reads the folder afresh.
class TodoFileBackups
{
public:
    static constexpr std::chrono::minutes refreshInterval{10};
    static constexpr int keptDays = 7;

    // `files` must outlive the value.
    explicit TodoFileBackups(QString filePath, FileSystem &files = FileSystem::system());

    // <folder of the todo file>/Backups
    QString folder() const;

    // Keeps `items`, a list just read from or written to the todo file, as
    // the copy of the local day of `now`, then removes day copies beyond
    // the keptDays newest. Throws PosixError when the folder or the copy
    // cannot be written.
    void keep(const QList<TodoItem> &items, Instant now) const;

    struct Copy {
        QString path;
        // When the copy was last written.
        Instant writtenAt = 0;
        qsizetype todoCount = 0;
        friend bool operator==(const Copy &, const Copy &) = default;
    };
    // The most recently written copy that reads as a todo list; none when
    // there is none (copies that do not read are passed over).
    std::optional<Copy> newestGoodCopy() const;

    struct Restored {
        // Where the damaged file was set aside.
        QString damagedCopyPath;
        // The list now in the todo file.
        QList<TodoItem> items;
    };
    // Puts `copy`'s list in place of the todo file while the file cannot be
    // read, under the file's locks: first the damaged file is copied, byte
    // for byte, to "<name>-damaged-<UTC time>.json" in the folder (a name no
    // file has yet), then the copy is written over the todo file atomically.
    // None, and nothing written, when the todo file reads by then (someone
    // repaired it) or is missing. Throws PosixError, or TodoCodingError when
    // the copy no longer reads.
    std::optional<Restored> restore(const Copy &copy, Instant now) const;

    // "todos-2026-12-17.json" for the day: the name of a day copy.
    QString dayCopyName(QDate day) const;

private:
    QString m_filePath;
    FileSystem *m_files;
};
