#include "FileSystem.h"

#include "PosixFileSystem.h"

#include <QFileInfo>

FileSystem &FileSystem::system()
{
    static PosixFileSystem files;
    return files;
}

void FileSystem::writeAtomically(const QString &path, const QByteArray &bytes, std::optional<mode_t> mode)
{
    const std::unique_ptr<WritableFile> temporary = createTemporary(path, mode);
    try {
        temporary->append(bytes);
        temporary->syncAndClose();
        rename(temporary->path(), path);
    } catch (...) {
        try {
            removeIfExists(temporary->path());
        } catch (...) {
            // The write's own error is the one to report.
        }
        throw;
    }
    // After the rename the new contents are in place: a failure here is
    // reported once and never answered by writing again.
    syncFolder(QFileInfo(path).absolutePath());
}
