#include "SyncChangeReport.h"

#include <algorithm>

namespace {

using Index = UuidMap<const TodoItem *>;

// Holds addresses of items inside `items`, so the index is usable only while that list lives
// unchanged; recordMerge keeps all four lists alive for its whole loop. With duplicate ids,
// emplace keeps the first.
Index indexed(const QList<TodoItem> &items)
{
    Index index;
    index.reserve(static_cast<size_t>(items.size()));
    for (const TodoItem &item : items)
        index.emplace(item.id, &item);
    return index;
}

const TodoItem *find(const Index &index, const QUuid &id)
{
    const auto found = index.find(id);
    return found == index.end() ? nullptr : found->second;
}

bool isChange(const std::optional<TodoItem> &before, const std::optional<TodoItem> &after)
{
    // Both absent is no change and exactly one absent is a change; two versions differ only
    // through a tracked field, so a new updatedAt alone is none.
    if (!before || !after)
        return before.has_value() != after.has_value();
    return !TodoItemFields::differing(*before, *after).isEmpty();
}

// Every id of the lists once, in order of first appearance.
QList<QUuid> idsInOrder(std::initializer_list<const QList<TodoItem> *> lists)
{
    QList<QUuid> ids;
    UuidSet seen;
    for (const QList<TodoItem> *list : lists) {
        for (const TodoItem &item : *list) {
            if (seen.insert(item.id).second)
                ids.append(item.id);
        }
    }
    return ids;
}

// What `loser`'s version `own` of one todo lost in a merge: against `base`
// when the todo existed before, else against the other side's version.
std::optional<SyncChangeReport::Conflict> lostChange(SyncChangeReport::Side loser, const TodoItem *base,
                                                     const TodoItem *own, const TodoItem *other,
                                                     const TodoItem *merged)
{
    using Conflict = SyncChangeReport::Conflict;
    if (!own) {
        if (base && merged)
            return Conflict{Conflict::Kind::deletionLost, loser, *base, *merged, {}};
        return std::nullopt;
    }
    const TodoItem *reference = base ? base : other;
    const QList<TodoItemField> edited = reference ? TodoItemFields::differing(*reference, *own)
                                                  : QList<TodoItemField>(TodoItemFields::all.begin(),
                                                                         TodoItemFields::all.end());
    if (edited.isEmpty())
        return std::nullopt;
    if (!merged)
        return Conflict{Conflict::Kind::editLostToDeletion, loser, *own, std::nullopt,
                        base ? edited : QList<TodoItemField>()};
    QList<TodoItemField> lost;
    for (TodoItemField field : edited) {
        if (!TodoItemFields::equal(*merged, *own, field))
            lost.append(field);
    }
    if (lost.isEmpty())
        return std::nullopt;
    return Conflict{Conflict::Kind::changeLost, loser, *own, *merged, lost};
}

} // namespace

SyncChangeReport::Change::Kind SyncChangeReport::Change::kind() const
{
    if (!before)
        return Kind::added;
    return after ? Kind::changed : Kind::deleted;
}

QList<TodoItemField> SyncChangeReport::Change::fields() const
{
    return before && after ? TodoItemFields::differing(*before, *after) : QList<TodoItemField>();
}

const TodoItem &SyncChangeReport::Change::item() const
{
    return after ? *after : *before;
}

bool SyncChangeReport::isEmpty() const
{
    return m_local.changes.isEmpty() && m_remote.changes.isEmpty() && m_conflicts.isEmpty();
}

void SyncChangeReport::SideChanges::record(const std::optional<TodoItem> &before, const std::optional<TodoItem> &after)
{
    // The id comes from after, or from before for a deletion. try_emplace stores the next index
    // only on a first sighting; later steps for that id replace only after, so A to B then B to A
    // leaves A to A for dropUnchanged to remove.
    const QUuid id = (after ? after : before)->id;
    const auto [position, isNew] = positions.try_emplace(id, changes.size());
    if (isNew)
        changes.append({before, after});
    else
        changes[position->second].after = after;
}

void SyncChangeReport::SideChanges::dropUnchanged()
{
    // Removal shifts indexes, so the id map is rebuilt; a stale map would make record overwrite
    // the wrong entry.
    changes.removeIf([](const Change &change) { return !isChange(change.before, change.after); });
    positions.clear();
    for (qsizetype i = 0; i < changes.size(); ++i)
        positions.emplace(changes[i].item().id, i);
}

void SyncChangeReport::recordChanges(Side which, const QList<TodoItem> &before, const QList<TodoItem> &after)
{
    SideChanges &changes = side(which);
    for (const TodoChange &change : TodoChange::between(before, after))
        changes.record(change.before, change.after);
    changes.dropUnchanged();
}

void SyncChangeReport::recordMerge(const QList<TodoItem> &base, const QList<TodoItem> &local,
                                   const QList<TodoItem> &remote, const QList<TodoItem> &merged)
{
    const Index baseByID = indexed(base);
    const Index localByID = indexed(local);
    const Index remoteByID = indexed(remote);
    const Index mergedByID = indexed(merged);
    for (const QUuid &id : idsInOrder({&base, &local, &remote})) {
        const TodoItem *b = find(baseByID, id);
        const TodoItem *l = find(localByID, id);
        const TodoItem *r = find(remoteByID, id);
        const TodoItem *m = find(mergedByID, id);
        for (const std::optional<Conflict> &conflict :
             {lostChange(Side::local, b, l, r, m), lostChange(Side::remote, b, r, l, m)}) {
            if (conflict)
                m_conflicts.append(*conflict);
        }
    }
}

void SyncChangeReport::append(const SyncChangeReport &later)
{
    for (Side which : {Side::local, Side::remote}) {
        SideChanges &changes = side(which);
        for (const Change &change : later.changes(which))
            changes.record(change.before, change.after);
        changes.dropUnchanged();
    }
    m_conflicts += later.m_conflicts;
}

QList<TodoChange> SyncChangeReport::lostValues() const
{
    QList<TodoChange> changes;
    UuidMap<qsizetype> positions;
    for (const Conflict &conflict : m_conflicts) {
        // Only what the local side lost is undoable here, and lost deletions are skipped.
        if (conflict.kind == Conflict::Kind::deletionLost || conflict.loser != Side::local)
            continue;
        const auto [position, isNew] = positions.try_emplace(conflict.lost.id, changes.size());
        if (conflict.kind == Conflict::Kind::editLostToDeletion) {
            if (isNew)
                changes.append({conflict.lost.id, conflict.lost, std::nullopt, true});
            continue;
        }
        if (isNew)
            changes.append({conflict.lost.id, *conflict.kept, *conflict.kept, true});
        TodoChange &change = changes[position->second];
        if (!change.after)
            continue; // an edit lost to a deletion already brings the whole todo back
        for (TodoItemField field : conflict.fields)
            TodoItemFields::copy(*change.before, conflict.lost, field);
    }
    return changes;
}
