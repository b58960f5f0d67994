#pragma once

#include "Clock.h"
#include "CommandLineOptions.h"
#include "FileSystem.h"

#include <cstdio>
#include <functional>

class FileTodoRepository;

// `serve`, `peer pair|pull|push|sync|status` and `caldav …`: the commands
// that run the sync service, the phone's side of it, or the sync with a
// calendar server (CalDAVCommands). They live in a module of their own
// (zedazur-sync-commands), which CommandLineTool loads on the first such
// command, so that every other command starts without the TLS, Avahi,
// libsecret, QR code, network and iCalendar libraries.
namespace SyncCommands {

// What a command gets from the tool.
struct Context {
    std::FILE *in;
    std::FILE *out;
    std::FILE *err;
    Clock clock;
    const FileTodoRepository &repository;
    // Where the journal of what a sync lost is written.
    FileSystem &files;
    // One line on `out`.
    std::function<void(const QString &)> print;
    // The tool's FileSystem::system(), which the module shares: its own
    // copy of the core library must take the tool's process lock.
    FileSystem *programFiles = &FileSystem::system();
};

// Runs `command` ("serve", "peer pair", …) with its parsed options. Throws
// what the tool's own commands throw: CommandLine::UsageError,
// CommandLine::CommandError, or a std::exception with the reason.
using Run = int (*)(const QString &command, CommandLine::Options &options, const Context &context);

// The name the module exports its Run under.
inline constexpr char runSymbol[] = "zedazurRunSyncCommand";

} // namespace SyncCommands
