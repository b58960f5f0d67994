#pragma once

#include "FileSystem.h"
#include "model/TodoBubbleMessage.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

// The speech bubble a start showed first, kept in the user's cache folder so
// that the next start can show its first bubble without loading a font
// (most of the first frame's drawing). One picture per kind of first message
// (the next task named, or the open todos counted). A picture is found only
// for the exact message, colour and pixel ratio it was drawn for, with the
// same Qt; anything else (no file, another key, a torn or damaged file) is a
// miss. The folder and its files are the user's alone: a bubble can name a
// todo. Any thread; one instance per folder writes.
class BubblePictureCache
{
public:
    // Every file step goes through `files`, which must outlive the value.
    explicit BubblePictureCache(QString folder, FileSystem &files = FileSystem::system());
    // "Razozori/bubbles" in $XDG_CACHE_HOME (default ~/.cache).
    static BubblePictureCache inUserCacheFolder();

    const QString &folder() const { return m_folder; }

    std::optional<QImage> find(const TodoBubbleMessage &message, QColor accent, double devicePixelRatio,
                               bool namesNextTask) const;
    // Replaces the picture of its kind (written whole, then renamed). A
    // picture that cannot be kept is drawn again next time, so failures
    // are not reported.
    void keep(const TodoBubbleMessage &message, QColor accent, bool namesNextTask, const QImage &picture) const;
    // Removes the folder and every picture; throws PosixError.
    void clear() const;

private:
    QString filePath(bool namesNextTask) const;

    QString m_folder;
    FileSystem *m_files;
};
