#pragma once

#include "FileSystem.h"
#include "LocalSyncDocument.h"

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

    friend bool operator==(const LocalSyncPeerState &, const LocalSyncPeerState &) = default;
};
