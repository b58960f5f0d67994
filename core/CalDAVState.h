#pragma once

#include "FileSystem.h"
#include "Instant.h"
#include "TodoItem.h"

#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// What the sync with a calendar server (CalDAV) keeps for one todo file, in
// one private file beside it (pathFor: "." + the todo file's name +
// ".caldav.json", mode 0600, written atomically and durably): the account,
// the chosen task list, where the list's changes were last read up to, and
// for every resource of the list its ETag and the todo both sides last
// agreed on (the base of the next three-way merge). The password is never
// here: the secret store keeps it under the account's `id`.
//
// A value; load() and save() do the file steps through a FileSystem.
struct CalDAVState {
    struct Account {
        // Names the password in the secret store; a new one per account.
        QString id;
        QString server; // the address the user gave, as given
        QString user;
        // Plain http was asked for explicitly (credentials travel unencrypted).
        bool allowsHttp = false;
        // The SHA-256 fingerprint (64 hexadecimal digits, upper case) of the
        // one certificate the user trusted; empty: only the system's
        // certificate authorities.
        QString trustedCertificate;

        friend bool operator==(const Account &, const Account &) = default;
    };

    struct List {
        QString url; // the collection, absolute, ending in "/"
        QString name;

        friend bool operator==(const List &, const List &) = default;
    };

    // One member of the list as last read or written.
    struct Resource {
        QString path; // the URL's path, percent-encoded as the server sends it
        QString etag; // as the server sent it, quotes included; empty when unknown
        // The todo both sides last agreed on; none for a member that is no
        // todo we read (an event, a file the import refuses): kept so that it
        // is not fetched again while its ETag stays.
        std::optional<TodoItem> todo;

        friend bool operator==(const Resource &, const Resource &) = default;
    };

    Account account;
    std::optional<List> list;
    // The list's sync-collection token and its collection tag, as last read;
    // empty when none.
    QString syncToken;
    QString collectionTag;
    // False once the server refused sync-collection: changes are then found
    // from the collection tag and the members' ETags.
    bool usesSyncCollection = true;
    QList<Resource> resources;
    // When a sync last brought the two sides together, and the Korean text
    // of the failure of the last sync, empty when it succeeded. A sync that
    // finds nothing to do writes neither.
    std::optional<Instant> lastSyncAt;
    QString lastError;

    // A list's sync position and members forgotten: the next sync is a first
    // one (everything on both sides merged by id).
    void resetList(std::optional<List> list);

    static QString pathFor(const QString &todoFilePath);
    // "." + the todo file's name + ".caldav.lock" beside it: held by the
    // sync that runs, so that two never run on one file at once.
    static QString lockPathFor(const QString &todoFilePath);

    // The file that cannot be read, or holds no account, as a Korean text.
    struct ReadError : std::runtime_error {
        explicit ReadError(const QString &message) : std::runtime_error(message.toStdString()) {}
    };
    // None when there is no file. Throws ReadError, or PosixError for the
    // read itself.
    static std::optional<CalDAVState> load(const QString &path, FileSystem &files = FileSystem::system());
    // Throws PosixError (the old file stays), or UnstorableTodoError.
    void save(const QString &path, FileSystem &files = FileSystem::system()) const;

    QByteArray encoded() const;
    static CalDAVState decoded(const QByteArray &bytes); // throws ReadError

    friend bool operator==(const CalDAVState &, const CalDAVState &) = default;
};
