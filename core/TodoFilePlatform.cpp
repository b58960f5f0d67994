/*
 * Resolves the XDG data and state folders from the environment, with home-folder fallbacks, and
 * builds the process-wide platform whose data folder is looked up and created on each call.
 */
#include "TodoFilePlatform.h"

#include "FileSystem.h"

#include <QDir>

namespace {

QString xdgFolder(const char *variable, const QString &underHome)
{
    const QString configured = qEnvironmentVariable(variable);
    // Relative values are invalid by the XDG rules and ignored.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + underHome;
}

} // namespace

QString TodoFilePlatform::dataHome()
{
    return xdgFolder("XDG_DATA_HOME", QStringLiteral("/.local/share"));
}

QString TodoFilePlatform::stateHome()
{
    return xdgFolder("XDG_STATE_HOME", QStringLiteral("/.local/state"));
}

const TodoFilePlatform &TodoFilePlatform::system()
{
    // Built once on first use; each dataDirectory call re-reads XDG_DATA_HOME and creates the
    // folder, so a creation failure throws at lookup time.
    static const TodoFilePlatform platform{
        [] {
            const QString folder = dataHome();
            FileSystem::system().createFolder(folder);
            return folder;
        },
        [] { return QDir::tempPath(); },
    };
    return platform;
}
