// Where the todo file lives, and its one-time migration marker.
#include "FileTodoRepository.h"

#include <QDir>
#include <QFileInfo>

QString FileTodoRepository::localFilePath(const QString &appIdentifier, const TodoFilePlatform &platform)
{
    return QDir::cleanPath(platform.dataDirectory() + u'/' + appIdentifier + QStringLiteral("/todos.json"));
}

QString FileTodoRepository::prepareLocalFilePath(const QString &appIdentifier, const TodoFilePlatform &platform,
                                                 FileSystem &files)
{
    const QString local = localFilePath(appIdentifier, platform);
    const QString folder = QFileInfo(local).absolutePath();
    files.createFolder(folder);
    const QString marker = folder + u'/' + migrationMarkerName();
    if (!files.stamp(marker))
        files.writeAtomically(marker, QByteArrayLiteral("local-only\n"));
    return local;
}
