#include "FileTodoRepository.h"

#include "AtomicFile.h"
#include "PosixError.h"
#include "TodoDocumentCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <cerrno>
#include <filesystem>

namespace {

// A field of a concurrently edited item: the caller's value when only the
// caller changed it, the file's when only the file changed, and on a real
// conflict the side with the later update.
template <typename T>
T mergedField(const T &baseline, const T &proposed, const T &current, bool proposedWinsConflict)
{
    if (proposed == baseline)
        return current;
    if (current == baseline)
        return proposed;
    return proposedWinsConflict ? proposed : current;
}

QHash<QUuid, TodoItem> indexedByID(const QList<TodoItem> &items)
{
    QHash<QUuid, TodoItem> index;
    index.reserve(items.size());
    for (const TodoItem &item : items)
        index.insert(item.id, item);
    return index;
}

bool exists(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

void removePath(const QString &path)
{
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error) {
        errno = error.value();
        throw PosixError::fromErrno(QStringLiteral("Removal"), path);
    }
}

} // namespace

QList<TodoItem> FileTodoRepository::readUnlocked() const
{
    if (!exists(m_fileURL))
        return {};
    return TodoDocumentCoding::decode(AtomicFile::read(m_fileURL));
}

void FileTodoRepository::saveUnlocked(const QList<TodoItem> &items) const
{
    AtomicFile::write(m_fileURL, TodoDocumentCoding::encode(items));
}

QString FileTodoRepository::sidePath(const QString &name) const
{
    return QFileInfo(m_fileURL).absolutePath() + u'/' + name;
}

QList<TodoItem> FileTodoRepository::load() const
{
    return withFileLock([&] { return readUnlocked(); });
}

void FileTodoRepository::save(const QList<TodoItem> &items) const
{
    withFileLock([&] { saveUnlocked(items); });
}

QList<TodoItem> FileTodoRepository::update(const std::function<void(TodoState &)> &body) const
{
    return withFileLock([&] {
        const QList<TodoItem> current = readUnlocked();
        TodoState state(current);
        body(state);
        if (state.items != current)
            saveUnlocked(state.items);
        return state.items;
    });
}

QList<TodoItem> FileTodoRepository::saveMergingChanges(const QList<TodoItem> &baseline,
                                                       const QList<TodoItem> &proposed) const
{
    return withFileLock([&] {
        const QList<TodoItem> current = readUnlocked();
        QList<TodoItem> merged = rebasedItems(baseline, proposed, current);
        if (merged != current)
            saveUnlocked(merged);
        return merged;
    });
}

bool FileTodoRepository::replaceIfUnchanged(const QList<TodoItem> &expected, const QList<TodoItem> &replacement) const
{
    return withFileLock([&] {
        const QList<TodoItem> current = readUnlocked();
        if (current != TodoState(expected).items)
            return false;
        const QList<TodoItem> items = TodoState(replacement).items;
        if (items != current)
            saveUnlocked(items);
        return true;
    });
}

void FileTodoRepository::deleteAllLocalData() const
{
    withFileLock([&] {
        const QString name = QFileInfo(m_fileURL).fileName();
        const QStringList paths{
            m_fileURL,
            sidePath(u'.' + name + QStringLiteral(".local-sync-v2.json")),
            sidePath(u'.' + name + QStringLiteral(".local-sync-v3.json")),
            sidePath(QStringLiteral("Backups")),
            sidePath(migrationMarkerName()),
        };
        for (const QString &path : paths) {
            if (exists(path))
                removePath(path);
        }
    });
}

QList<TodoItem> FileTodoRepository::rebasedItems(const QList<TodoItem> &baselineList,
                                                 const QList<TodoItem> &proposedList,
                                                 const QList<TodoItem> &currentList)
{
    const QList<TodoItem> baseline = TodoState(baselineList).items;
    const QList<TodoItem> proposed = TodoState(proposedList).items;
    const QList<TodoItem> current = TodoState(currentList).items;
    const QHash<QUuid, TodoItem> proposedByID = indexedByID(proposed);
    const QHash<QUuid, TodoItem> currentByID = indexedByID(current);
    QHash<QUuid, TodoItem> working = currentByID;

    QSet<QUuid> baselineIDs;
    baselineIDs.reserve(baseline.size());
    for (const TodoItem &b : baseline) {
        baselineIDs.insert(b.id);
        const auto p = proposedByID.constFind(b.id);
        if (p == proposedByID.cend()) {
            working.remove(b.id); // the caller deleted it
            continue;
        }
        if (*p == b)
            continue; // untouched by the caller: the file's version stands
        const auto c = currentByID.constFind(b.id);
        if (c == currentByID.cend() || *c == b)
            working.insert(b.id, *p);
        else
            working.insert(b.id, mergeConcurrentItem(b, *p, *c));
    }
    for (const TodoItem &p : proposed) {
        if (baselineIDs.contains(p.id))
            continue;
        const auto c = currentByID.constFind(p.id);
        if (c == currentByID.cend() || !(c->updatedAt > p.updatedAt))
            working.insert(p.id, p);
    }

    QList<TodoItem> ordered;
    ordered.reserve(working.size());
    QSet<QUuid> placed;
    placed.reserve(working.size());
    for (const QList<TodoItem> *list : {&proposed, &current}) {
        for (const TodoItem &item : *list) {
            const auto found = working.constFind(item.id);
            if (found != working.cend() && !placed.contains(item.id)) {
                placed.insert(item.id);
                ordered.append(*found);
            }
        }
    }
    return TodoState(ordered).items;
}

TodoItem FileTodoRepository::mergeConcurrentItem(const TodoItem &b, const TodoItem &p, const TodoItem &c)
{
    const bool proposedWins = p.updatedAt >= c.updatedAt;
    TodoItem merged = c;
    const auto merge = [&](auto TodoItem::*field) {
        merged.*field = mergedField(b.*field, p.*field, c.*field, proposedWins);
    };
    merge(&TodoItem::title);
    merge(&TodoItem::isCompleted);
    merge(&TodoItem::category);
    merge(&TodoItem::scheduledDate);
    merge(&TodoItem::startMinute);
    merge(&TodoItem::durationMinutes);
    merge(&TodoItem::deadlineDate);
    merge(&TodoItem::project);
    merge(&TodoItem::notes);
    merge(&TodoItem::priority);
    merge(&TodoItem::isPinned);
    merge(&TodoItem::origin);
    merge(&TodoItem::failedCount);
    merge(&TodoItem::lastFailedAt);
    merge(&TodoItem::archivedAt);
    merge(&TodoItem::extraFields);
    merged.updatedAt = p.updatedAt > c.updatedAt ? p.updatedAt : c.updatedAt;
    return merged.normalizedForStorage();
}
