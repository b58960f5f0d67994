#pragma once

#include <QString>

// What stops a command, thrown by the commands and turned into the exit
// status and message by CommandLineTool::run. The types are named (not in
// an anonymous namespace) so that the sync commands' module throws the same
// types the tool catches.
namespace CommandLine {

// A wrong command line: exit status 2 and a hint to --help.
struct UsageError {
    QString message;
};

// Anything else that stops a command: exit status 1.
struct CommandError {
    QString message;
};

} // namespace CommandLine
