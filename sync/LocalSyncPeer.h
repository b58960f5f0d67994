#pragma once

#include "Clock.h"
#include "FileTodoRepository.h"
#include "LocalSyncPairingURI.h"
#include "LocalSyncPeerClient.h"
#include "LocalSyncPeerState.h"
#include "SyncChangeReport.h"

#include <QString>

#include <chrono>

// What the tests replace; the tool uses the defaults.
struct LocalSyncPeerOptions {
    std::chrono::milliseconds timeout = LocalSyncPeerClient::defaultTimeout;
};

// The reference peer: a second machine's todo file synced with a sync server
// the way a phone does it, its pairing kept in a LocalSyncPeerState file.
//
// The last document accepted from the server is the baseline of both
// directions:
// - pull() fetches the server's document and rebases the server's changes
//   since that baseline onto the local file (saveMergingChanges), so local
//   edits made meanwhile stay; a todo deleted here since the baseline stays
//   deleted whatever the server did to it, as the protocol's merge removes
//   an item its tombstone names (the next push carries that tombstone);
// - push() sends the local list with a tombstone for every item of the
//   baseline that the local file no longer has; when the server answers that
//   the push was made on an old revision, its document is merged in as by
//   pull() and the push is made again, at most maximumPushAttempts times.
//
// Each returns what it changed in the local file and on the server and what
// its merges decided against (SyncChangeReport); the state keeps when it
// last accepted a document.
//
// Failures throw LocalSyncPeerError, or what the repository throws for the
// todo file. Blocking; one thread at a time.
class LocalSyncPeer
{
public:
    static constexpr int maximumPushAttempts = 4;

    struct Summary {
        quint64 revision = 0; // the document accepted last
        qsizetype itemCount = 0; // todos the server sent (pull) or was sent (push)
        int attempts = 1; // pushes sent
        SyncChangeReport report;
    };

    // The clock stamps the tombstones of local deletions and the time of the
    // last accepted document.
    LocalSyncPeer(QString statePath, FileTodoRepository repository, LocalSyncPeerOptions options = {},
                  Clock clock = InstantClock::now);

    // Pairs with the server and replaces any earlier pairing; the local file
    // is not touched. Returns the stored state.
    LocalSyncPeerState pair(const LocalSyncPeerEndpoint &endpoint, const QString &code, const QString &deviceName);
    // The same from a pairing QR code: its addresses are tried in order,
    // each only as far as its certificate carries the code's pin, so a
    // server with another certificate is sent nothing. The first that pairs
    // is kept; when none does, the failure of the last one that answered is
    // thrown.
    LocalSyncPeerState pair(const LocalSyncPairingURI &uri, const QString &deviceName);
    Summary pull();
    Summary push();

    // The stored pairing; throws notPaired when there is none.
    LocalSyncPeerState pairedState() const;

private:
    LocalSyncPeerClient client(const LocalSyncPeerState &state) const;
    // Keeps a successful pairing as the state, replacing any earlier one.
    LocalSyncPeerState store(const LocalSyncPeerEndpoint &endpoint, const LocalSyncPeerClient::Pairing &pairing,
                             const QString &deviceName);
    // Rebases the server's changes from `baseline` to `document` onto the
    // local file, todos deleted here since `baseline` left deleted, adds
    // what that changed and decided to `report`, then makes `document` the
    // state's baseline.
    void accept(LocalSyncPeerState &state, const QList<TodoItem> &baseline, const LocalSyncDocument &document,
                SyncChangeReport &report);

    QString m_statePath;
    FileTodoRepository m_repository;
    LocalSyncPeerOptions m_options;
    Clock m_clock;
};
