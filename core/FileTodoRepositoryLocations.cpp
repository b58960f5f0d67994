// Where the todo file lives, and the one-time move to the local-only copy.
#include "FileTodoRepository.h"

#include "PosixError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <filesystem>
#include <limits>

namespace {

const QString todoFileName = QStringLiteral("todos.json");

QString joined(const QString &folder, const QString &name)
{
    return QDir::cleanPath(folder + u'/' + name);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

void copyFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::copy_file(fsPath(from), fsPath(to), error);
    if (error)
        throw PosixError::fromErrorCode(error, QStringLiteral("Copy to %1").arg(to), from);
}

void removeIfExists(const QString &path)
{
    std::error_code error;
    std::filesystem::remove(fsPath(path), error);
    if (error)
        throw PosixError::fromErrorCode(error, QStringLiteral("Removal"), path);
}

void moveFile(const QString &from, const QString &to)
{
    std::error_code error;
    std::filesystem::rename(fsPath(from), fsPath(to), error);
    if (error)
        throw PosixError::fromErrorCode(error, QStringLiteral("Move to %1").arg(to), from);
}

void writeMarker(const QString &path)
{
    FileSystem::system().writeAtomically(path, QByteArrayLiteral("local-only\n"));
}

QString backupStamp()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).replace(u':', u'-');
}

} // namespace

QString FileTodoRepository::appGroupIdentifier()
{
    return QStringLiteral("group.app.zedazur.home");
}

QStringList FileTodoRepository::iCloudContainerIdentifiers()
{
    return {QStringLiteral("iCloud.app.zedazur.home"), QStringLiteral("iCloud.com.local.Razozori")};
}

QString FileTodoRepository::applicationSupportFileURL(const QString &appIdentifier, const TodoFilePlatform &platform)
{
    return joined(joined(platform.applicationSupportDirectory(), appIdentifier), todoFileName);
}

QStringList FileTodoRepository::resolveCandidateTodoFileURLs(const QString &appIdentifier,
                                                             const QString &appGroupIdentifier,
                                                             const QStringList &iCloudContainerIdentifiers,
                                                             const TodoFilePlatform &platform)
{
    QStringList candidates;
    if (const auto container = platform.appGroupContainer(appGroupIdentifier))
        candidates.append(joined(joined(*container, appIdentifier), todoFileName));
    for (const QString &identifier : iCloudContainerIdentifiers) {
        if (const auto container = platform.ubiquityContainer(identifier))
            candidates.append(joined(joined(joined(*container, QStringLiteral("Documents")), appIdentifier), todoFileName));
    }
    try {
        candidates.append(applicationSupportFileURL(appIdentifier, platform));
    } catch (const std::exception &) {
        // A missing data folder only removes this candidate.
    }
    if (candidates.isEmpty())
        candidates.append(joined(joined(platform.temporaryDirectory(), QStringLiteral("Razozori")), todoFileName));
    return deduplicatedURLs(candidates);
}

QStringList FileTodoRepository::deduplicatedURLs(const QStringList &urls)
{
    QStringList unique;
    for (const QString &url : urls) {
        if (!unique.contains(url))
            unique.append(url);
    }
    return unique;
}

std::optional<qint64> FileTodoRepository::currentFileModifiedAt(const QString &url)
{
    const std::optional<FileSystem::Stamp> stamp = FileSystem::system().stamp(url);
    return stamp ? std::optional(stamp->modifiedNanoseconds) : std::nullopt;
}

std::optional<QString> FileTodoRepository::newestExistingTodoFileURL(const QStringList &urls)
{
    std::optional<QString> newest;
    std::optional<qint64> newestTime;
    for (const QString &url : urls) {
        const auto time = currentFileModifiedAt(url);
        if (time && (!newestTime || *time > *newestTime)) {
            newest = url;
            newestTime = time;
        }
    }
    return newest;
}

QString FileTodoRepository::prepareLocalOnlyFileURL(const QString &appIdentifier, const QString &appGroupIdentifier,
                                                    const QStringList &iCloudContainerIdentifiers,
                                                    const TodoFilePlatform &platform)
{
    const QString local = applicationSupportFileURL(appIdentifier, platform);
    const QString folder = folderOf(local);
    const QString marker = joined(folder, migrationMarkerName());
    const QStringList candidates =
        resolveCandidateTodoFileURLs(appIdentifier, appGroupIdentifier, iCloudContainerIdentifiers, platform);
    FileSystem::system().createFolder(folder);
    if (QFileInfo::exists(marker))
        return local;

    const std::optional<QString> newest = newestExistingTodoFileURL(candidates);
    if (!newest || QDir::cleanPath(QFileInfo(*newest).absoluteFilePath()) == QDir::cleanPath(local)) {
        writeMarker(marker);
        return local;
    }
    constexpr qint64 distantPast = std::numeric_limits<qint64>::min();
    const qint64 source = currentFileModifiedAt(*newest).value_or(distantPast);
    const qint64 target = currentFileModifiedAt(local).value_or(distantPast);
    if (source <= target) {
        writeMarker(marker);
        return local;
    }

    const bool localExists = QFileInfo::exists(local);
    if (localExists) {
        const QString backups = joined(folder, QStringLiteral("Backups"));
        FileSystem::system().createFolder(backups);
        copyFile(local, joined(backups, QStringLiteral("todos-before-local-only-%1.json").arg(backupStamp())));
    }
    const QString import = joined(folder, QStringLiteral("todos-import-%1.json")
                                              .arg(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()));
    copyFile(*newest, import);
    FileTodoRepository(import).load(); // throws when the copy does not decode
    if (localExists)
        removeIfExists(local);
    moveFile(import, local);
    writeMarker(marker);
    return local;
}

QString FileTodoRepository::sharedTodosFileURL(const QString &appIdentifier, const QString &appGroupIdentifier,
                                               const QStringList &iCloudContainerIdentifiers,
                                               const TodoFilePlatform &platform)
{
    const QStringList candidates =
        resolveCandidateTodoFileURLs(appIdentifier, appGroupIdentifier, iCloudContainerIdentifiers, platform);
    const QString target = candidates.first();
    if (const auto newest = newestExistingTodoFileURL(candidates)) {
        synchronizeTodoFile(*newest, candidates);
        return target;
    }
    try {
        FileSystem::system().createFolder(folderOf(target));
    } catch (const std::exception &) {
        // The caller finds out when it first uses the file.
    }
    return target;
}

void FileTodoRepository::synchronizeTodoFile(const QString &sourceURL, const QStringList &destinations)
{
    if (!QFileInfo::exists(sourceURL))
        return;
    const std::optional<qint64> sourceTime = currentFileModifiedAt(sourceURL);
    for (const QString &destination : destinations) {
        if (destination == sourceURL)
            continue;
        try {
            FileTodoRepository(destination).withFileLock([&] {
                const std::optional<qint64> destinationTime = currentFileModifiedAt(destination);
                if (destinationTime && sourceTime && *destinationTime >= *sourceTime)
                    return;
                removeIfExists(destination);
                copyFile(sourceURL, destination);
            });
        } catch (const std::exception &) {
            // One unreachable copy must not stop the others.
        }
    }
}

void FileTodoRepository::migrateLegacyTodosIfNeeded(const QString &from, const QString &to)
{
    FileTodoRepository(to).withFileLock([&] {
        if (!QFileInfo::exists(to) && QFileInfo::exists(from))
            copyFile(from, to);
    });
}
