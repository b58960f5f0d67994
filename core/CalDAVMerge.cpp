#include "CalDAVMerge.h"

#include "FileTodoRepository.h"
#include "UuidHash.h"

#include <cmath>
#include <limits>

namespace {

UuidMap<qsizetype> positions(const QList<TodoItem> &items)
{
    UuidMap<qsizetype> index;
    index.reserve(static_cast<size_t>(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i)
        index.emplace(items[i].id, i);
    return index;
}

} // namespace

namespace CalDAVMerge {

TodoItem remoteVersion(const TodoItem *base, TodoItem read, Instant now)
{
    if (!base)
        return read;
    read.createdAt = base->createdAt;
    TodoItem sameTime = read;
    sameTime.updatedAt = base->updatedAt;
    if (sameTime == *base)
        return *base;
    if (!(read.updatedAt > base->updatedAt))
        read.updatedAt = std::max(now, std::nextafter(base->updatedAt, std::numeric_limits<Instant>::infinity()));
    return read;
}

QList<TodoItem> merged(const QList<TodoItem> &base, const QList<TodoItem> &remote, const QList<TodoItem> &local)
{
    const UuidMap<qsizetype> inLocal = positions(local);
    const UuidMap<qsizetype> inBase = positions(base);
    // A todo deleted here since base stays deleted whatever the server did.
    QList<std::pair<qsizetype, const TodoItem *>> incoming;
    incoming.reserve(remote.size());
    for (qsizetype i = 0; i < remote.size(); ++i) {
        const auto here = inLocal.find(remote[i].id);
        if (here == inLocal.end() && inBase.contains(remote[i].id))
            continue;
        incoming.append({here != inLocal.end() ? here->second : local.size() + i, &remote[i]});
    }
    // The merge keeps the order of the side it rebases: local's.
    std::sort(incoming.begin(), incoming.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<TodoItem> proposed;
    proposed.reserve(incoming.size());
    for (const auto &[position, item] : incoming)
        proposed.append(*item);
    return FileTodoRepository::rebasedItems(base, proposed, local);
}

Pushes pushes(const QList<TodoItem> &merged, const QList<TodoItem> &remote)
{
    const UuidMap<qsizetype> onServer = positions(remote);
    const UuidMap<qsizetype> kept = positions(merged);
    Pushes result;
    for (const TodoItem &item : merged) {
        const auto there = onServer.find(item.id);
        if (there == onServer.end() || !(remote[there->second] == item))
            result.writes.append(item);
    }
    for (const TodoItem &item : remote) {
        if (!kept.contains(item.id))
            result.deletions.append(item.id);
    }
    return result;
}

bool sameTodos(const QList<TodoItem> &a, const QList<TodoItem> &b)
{
    if (a.size() != b.size())
        return false;
    UuidMap<const TodoItem *> byID;
    byID.reserve(static_cast<size_t>(a.size()));
    for (const TodoItem &item : a)
        byID.emplace(item.id, &item);
    return std::all_of(b.begin(), b.end(), [&byID](const TodoItem &item) {
        const auto found = byID.find(item.id);
        return found != byID.end() && *found->second == item;
    });
}

} // namespace CalDAVMerge
