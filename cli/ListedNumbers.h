#pragma once

#include "FileSystem.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class FileSystem;

// The short numbers of the last listing: number n is the n-th todo shown,
// and stays that todo until another listing is printed, whatever changes in
// between. Kept beside the todo file as "." + file name + ".listed", one id
// a line, read and replaced whole through `files` (only a regular file is
// read, and a new list replaces the file, never writing through a link), but
// not synced to the disk (a crash costs only a new listing). The numbers are
// a convenience: failing to keep them never fails a command.
class ListedNumbers
{
public:
    // Every file step goes through `files`, which must outlive the value.
    explicit ListedNumbers(const QString &todoFile, FileSystem &files = FileSystem::system());

    // A word the user typed is a number when it is 1 to 4 decimal digits;
    // longer digit runs are id prefixes.
    static bool isNumber(const QString &word);

    void remember(const QList<QUuid> &ids) const;
    // Adds one id after the last listing's and returns its number.
    int append(const QUuid &id) const;
    QList<QUuid> ids() const;

private:
    QString m_path;
    FileSystem *m_files;
};
