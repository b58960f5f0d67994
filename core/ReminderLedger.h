#pragma once

#include "FileSystem.h"
#include "Instant.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// What this computer has done about reminders: local state, never a todo
// field, so no sync carries it and each computer delivers each reminder
// once, across restarts and clock changes.
struct ReminderLedger {
    // One reminder of one todo, by the instant it is due.
    struct Key {
        QUuid todoID;
        Instant at = 0;
        friend bool operator==(const Key &, const Key &) = default;
    };

    // Every reminder due at or before this instant has been dealt with:
    // delivered, or already past when it was set.
    Instant handledThrough = 0;
    // Reminders delivered whose instant is recent (ReminderPlanner keeps two
    // days), so that a clock set back delivers none of them again.
    QList<Key> delivered;
    // "10분 뒤 다시 알림": one more reminder of a todo at an instant.
    QList<Key> snoozes;

    // A ledger for a computer that starts reminding at `now`: whatever was
    // due before it is not delivered.
    static ReminderLedger startingAt(Instant now);

    // JSON: {"handledThrough": seconds, "delivered": [{"id", "at"}…],
    // "snoozes": [{"id", "at"}…]}, instants as seconds since 2001.
    QByteArray encoded() const;
    // None for bytes that are not such a ledger.
    static std::optional<ReminderLedger> decoded(const QByteArray &bytes);

    // Where this computer keeps the ledger of the todo file at `todoFileURL`:
    // "Razozori/reminders/<first 16 hex digits of the SHA-256 of its
    // absolute path>.json" in $XDG_STATE_HOME (~/.local/state), one per todo
    // file, beside no todo file (a folder shared with another computer
    // would share it too).
    static QString pathFor(const QString &todoFileURL);
    // The ledger in the file at `path`; none when there is none or it cannot
    // be read (it is only a cache of what was delivered). Never throws.
    static std::optional<ReminderLedger> load(const QString &path, FileSystem &files = FileSystem::system());
    // Writes it atomically (mode 0600), creating the folder; throws
    // PosixError.
    void save(const QString &path, FileSystem &files = FileSystem::system()) const;

    friend bool operator==(const ReminderLedger &, const ReminderLedger &) = default;
};
