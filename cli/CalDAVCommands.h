#pragma once

#include "SyncCommands.h"

// `caldav add|lists|use|sync|status|remove`: the sync with a calendar
// server (CalDAV) from the tool, in the sync commands' module. The account
// and the list live beside the todo file (CalDAVState), the password in the
// secret store (CalDAVPassword): `add` reads it from the terminal without
// echo, or one line of standard input, and never from the command line.
namespace CalDAVCommands {

// Runs `command` ("caldav add", …); throws as SyncCommands::Run does.
int run(const QString &command, CommandLine::Options &options, const SyncCommands::Context &context);

} // namespace CalDAVCommands
