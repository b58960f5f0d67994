#pragma once

#include <QFunctionPointer>
#include <QString>

// A module of the program's own, loaded on first use so that what only a few
// commands or pictures need does not load at every start. It is looked for
// next to the running program, in the installed module folder relative to
// it (so a relocated package still finds it), and last where the build put
// it. A loaded module is never unloaded: what it returns stays valid for
// the process.
namespace ProgramModule {

// The function `symbol` of the module file `fileName` (builtPath: where the
// build wrote it), or null with the loader's reason in `error`.
QFunctionPointer resolve(const QString &fileName, const QString &builtPath, const char *symbol, QString *error = nullptr);

} // namespace ProgramModule
