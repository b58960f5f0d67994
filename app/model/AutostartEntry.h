#pragma once

#include "FileSystem.h"

#include <QString>

// Starting the program at login, the way desktops do it (XDG Autostart): an
// entry "app.zedazur.desktop" in $XDG_CONFIG_HOME/autostart (default
// ~/.config/autostart). The file is the only state: the switch reads it
// each time, so a change made elsewhere (a desktop's own startup settings)
// is followed.
namespace AutostartEntry {

// The entry's path for the current environment.
QString path();
// True while the entry exists, can be read and is not hidden
// ("Hidden=true" is how desktops switch off an entry they did not write).
bool isEnabled(FileSystem &files = FileSystem::system());
// Writes the entry, starting `program` (the running program when empty),
// or removes it. Throws PosixError when the file cannot be written or
// removed.
void setEnabled(bool enabled, const QString &program = {}, FileSystem &files = FileSystem::system());

} // namespace AutostartEntry
