#pragma once

#include "FileSystem.h"
#include "LocalSyncDocument.h"
#include "UuidHash.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the reference peer keeps between runs, in one JSON file that only
// its owner may read (0600; it holds the bearer token), written atomically
// and durably: the server it paired with, that server's certificate pin, the
// token, this peer's device identifier and name, the last document it
// accepted from the server (the baseline of its next pull or push) and when
// it accepted it. A file without that instant (written before it was kept)
// reads as a state that has not synced since.
struct LocalSyncPeerState {
    QString server; // "HOST:PORT"
    QByteArray certificatePin; // 32 bytes
    QString token;
    QString deviceID;
    QString deviceName;
    std::optional<LocalSyncDocument> lastDocument;
    std::optional<Instant> lastSyncAt;

    // "$XDG_DATA_HOME/Razozori/sync-peer.json" (XDG_DATA_HOME defaults to
    // ~/.local/share).
    static QString defaultPath();

    // Nothing when the file does not exist. Throws LocalSyncPeerError
    // (unreadableState) when it cannot be read or is not a complete state.
    static std::optional<LocalSyncPeerState> load(const QString &path, FileSystem &files = FileSystem::system());
    // Replaces the file with mode 0600, creating its folder (0700) if
    // needed. Throws PosixError.
    void save(const QString &path, FileSystem &files = FileSystem::system()) const;

    // The ids the state at defaultPath() holds deletion records of: a todo
    // brought back under one would be deleted again by its next sync. None
    // when there is no state or it cannot be read (which fails the peer's
    // own commands, not the caller's).
    static UuidSet deletedIDs(FileSystem &files = FileSystem::system());

    friend bool operator==(const LocalSyncPeerState &, const LocalSyncPeerState &) = default;
};
