#include "TodoFilePlatform.h"

#include "FileSystem.h"

#include <QDir>

QString TodoFilePlatform::dataHome()
{
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    // Relative values are invalid by the XDG rules and ignored.
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return configured;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

const TodoFilePlatform &TodoFilePlatform::system()
{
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
