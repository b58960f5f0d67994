#pragma once

#include <QString>

#include <functional>

// The folders the program's files live in; tests supply folders of their own.
struct TodoFilePlatform {
    // The user's data folder, created when missing; throws PosixError.
    std::function<QString()> dataDirectory;
    // Where the files go when there is no data folder.
    std::function<QString()> temporaryDirectory;

    // $XDG_DATA_HOME (default ~/.local/share) and the system temporary folder.
    static const TodoFilePlatform &system();
    // $XDG_DATA_HOME when absolute, else ~/.local/share; not created.
    static QString dataHome();
    // $XDG_STATE_HOME when absolute, else ~/.local/state: what the programs
    // keep of their own that is no user data (what reminders were delivered
    // on this computer); not created.
    static QString stateHome();
};
