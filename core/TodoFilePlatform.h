#pragma once

#include <QString>

#include <functional>
#include <optional>

// The folders the todo file can live in. Linux has no app-group or cloud
// containers, so the system lookups return none; tests supply folders.
struct TodoFilePlatform {
    std::function<std::optional<QString>(const QString &identifier)> appGroupContainer;
    std::function<std::optional<QString>(const QString &identifier)> ubiquityContainer;
    // The user's data folder, created when missing; throws PosixError.
    std::function<QString()> applicationSupportDirectory;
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
