#pragma once

#include "DiagnosticSink.h"
#include "FileTodoRepository.h"

#include <QString>

// Which todo file a program of ours works on; the desktop program, the
// command-line tool and the sync service choose alike.
namespace TodoFileChoice {

inline const QString appIdentifier = QStringLiteral("Razozori");

// ZEDAZUR_DATA_PATH when its trimmed value is not empty (the value itself is
// the path, untrimmed); else the local-only location after the one-time
// migration; else "todos.json" in the temporary "Razozori" folder, reported
// through `warn` as "<component>: using temporary storage after Application
// Support lookup failed: <error>".
FileTodoRepository makeRepository(const QString &component, const DiagnosticSink &warn,
                                  const TodoFilePlatform &platform = TodoFilePlatform::system());

// Environment flags are on only for the exact value "1", read at each call.
bool isEnvironmentFlagOn(const char *name);

} // namespace TodoFileChoice
