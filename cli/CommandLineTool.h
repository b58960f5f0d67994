#pragma once

#include "Clock.h"
#include "FileTodoRepository.h"

#include <QStringList>

#include <cstdio>
#include <optional>

// The `zedazur` command-line tool: reads and edits the same todo file as the
// desktop program. Every change is made on the list read at the start of the
// command and saved with saveMergingChanges against it, so concurrent
// writers keep each other's edits. It also runs the phone-sync service
// without a window (`serve`, HeadlessSyncService) and the phone's side of
// that sync (`peer pair|pull|push`, LocalSyncPeer). Each command reads the
// clock once and stamps that instant on everything it changes.
class LocalSyncPeer;
struct LocalSyncPeerState;

class CommandLineTool
{
public:
    enum ExitCode { success = 0, failure = 1, usageError = 2 };

    CommandLineTool(std::FILE *out, std::FILE *err, Clock clock = InstantClock::now)
        : m_out(out), m_err(err), m_clock(std::move(clock))
    {
    }

    // `arguments` excludes the program name.
    int run(const QStringList &arguments);

private:
    struct Options;

    int list(Options &options);
    int add(Options &options);
    int setCompleted(Options &options, bool isCompleted);
    int remove(Options &options);
    int edit(Options &options);
    int move(Options &options);
    int show(Options &options);
    int path(Options &options);
    int serve(Options &options);
    int peerPair(Options &options);
    int peerPull(Options &options);
    int peerPush(Options &options);

    const FileTodoRepository &repository();
    // Saves the command's list over `baseline`, merged with the file as it
    // is; `now` is the command's one reading of the clock.
    QList<TodoItem> saveMergingChanges(const QList<TodoItem> &baseline, const QList<TodoItem> &items, Instant now);
    LocalSyncPeer peer();
    // `peer pair`'s arguments: a pairing URI, or HOST:PORT and the code.
    LocalSyncPeerState pairFromArguments(const QStringList &arguments, const QString &deviceName);
    void print(const QString &text);

    std::FILE *m_out;
    std::FILE *m_err;
    Clock m_clock;
    std::optional<FileTodoRepository> m_repository;
};
