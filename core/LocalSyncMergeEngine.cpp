#include "LocalSyncMergeEngine.h"

#include "LocalSyncCodec.h"
#include "LocalSyncMergeError.h"

#include "UuidHash.h"

#include <algorithm>
#include <compare>
#include <limits>

namespace {

// A total order on instants that agrees with < and == for every ordinary
// value; NaN bit patterns (possible in decoded dates) get fixed places
// instead of making the sort undefined.
std::weak_ordering compareInstants(Instant a, Instant b)
{
    // Instants that compare equivalent fall through to the next tie-break in supersedes, replaces
    // and the tombstone sort.
    return std::weak_order(a, b);
}

// The order of the canonical upper-case UUID text, which is the order of the
// UUID's sixteen bytes.
bool precedesByCanonicalText(const QUuid &a, const QUuid &b)
{
    // Compares the UUID's fields numerically, in text order. Fixed-width upper-case hex keeps
    // numeric order and text order the same: data1 0x0000000A against 0x00000009 gives "0000000A"
    // > "00000009" either way.
    if (a.data1 != b.data1)
        return a.data1 < b.data1;
    if (a.data2 != b.data2)
        return a.data2 < b.data2;
    if (a.data3 != b.data3)
        return a.data3 < b.data3;
    return std::lexicographical_compare(std::begin(a.data4), std::end(a.data4), std::begin(b.data4), std::end(b.data4));
}

// A later deletion wins. At the same instant the greater deviceID in QString order wins, for
// example "phone" over "mac". A full tie returns false, so the stored tombstone stays.
bool supersedes(const LocalSyncTombstone &candidate, const LocalSyncTombstone &stored)
{
    const std::weak_ordering order = compareInstants(candidate.deletedAt, stored.deletedAt);
    if (order != 0)
        return order > 0;
    return stored.deviceID < candidate.deviceID;
}

// Comparing encodings makes the choice depend only on the two versions, not on which list each
// came from.
bool replaces(const TodoItem &candidate, const TodoItem &stored)
{
    const std::weak_ordering order = compareInstants(candidate.updatedAt, stored.updatedAt);
    if (order != 0)
        return order > 0;
    // Equal versions encode to equal bytes and never replace each other;
    // skipping the encoding keeps the common unchanged-item case cheap.
    if (candidate == stored)
        return false;
    return LocalSyncCodec::encode(stored) < LocalSyncCodec::encode(candidate);
}

// Sizes the map for the worst case, where every id is distinct. It keeps the first tombstone seen
// per id unless a later one supersedes it.
UuidMap<LocalSyncTombstone> winningTombstones(const QList<QList<LocalSyncTombstone>> &groups)
{
    qsizetype total = 0;
    for (const QList<LocalSyncTombstone> &group : groups)
        total += group.size();
    UuidMap<LocalSyncTombstone> winners;
    winners.reserve(static_cast<size_t>(total));
    for (const QList<LocalSyncTombstone> &group : groups) {
        for (const LocalSyncTombstone &tombstone : group) {
            const auto [stored, isNew] = winners.try_emplace(tombstone.id, tombstone);
            if (!isNew && supersedes(tombstone, stored->second))
                stored->second = tombstone;
        }
    }
    return winners;
}

// The newest version per id, in order of first appearance, without the
// tombstoned ids. Versions are chosen by pointer and copied once at the end.
QList<TodoItem> survivingItems(const QList<TodoItem> &primaryItems, const QList<TodoItem> &secondaryItems,
                               const UuidMap<LocalSyncTombstone> &tombstones)
{
    // newest holds one pointer per id in order of first appearance, and positions maps an id to
    // its slot. The pointers stay valid because both input lists are only read. For example,
    // primary [A1, B1] and secondary [B2 with a later updatedAt, C1] give [A1, B2, C1]; a
    // tombstone for A then leaves [B2, C1].
    QList<const TodoItem *> newest;
    newest.reserve(primaryItems.size() + secondaryItems.size());
    UuidMap<qsizetype> positions;
    positions.reserve(static_cast<size_t>(primaryItems.size() + secondaryItems.size()));
    for (const QList<TodoItem> *list : {&primaryItems, &secondaryItems}) {
        for (const TodoItem &item : *list) {
            const auto [position, isNew] = positions.try_emplace(item.id, newest.size());
            if (isNew)
                newest.append(&item);
            else if (replaces(item, *newest.at(position->second)))
                newest[position->second] = &item;
        }
    }
    QList<TodoItem> items;
    items.reserve(newest.size());
    // as_const keeps the range-for from detaching the QList.
    for (const TodoItem *item : std::as_const(newest)) {
        // A tombstone wins even over an item edited after the deletion.
        if (!tombstones.contains(item->id))
            items.append(*item);
    }
    return items;
}

// The iteration order of UuidMap is not used. The sort alone gives the fixed order every document
// must have.
QList<LocalSyncTombstone> sortedTombstones(const UuidMap<LocalSyncTombstone> &winners)
{
    QList<LocalSyncTombstone> tombstones;
    tombstones.reserve(static_cast<qsizetype>(winners.size()));
    for (const auto &[id, tombstone] : winners)
        tombstones.append(tombstone);
    // Ids are unique here, so deletedAt and id always decide; deviceID never has to.
    std::sort(tombstones.begin(), tombstones.end(), [](const LocalSyncTombstone &a, const LocalSyncTombstone &b) {
        const std::weak_ordering order = compareInstants(a.deletedAt, b.deletedAt);
        if (order != 0)
            return order < 0;
        return precedesByCanonicalText(a.id, b.id);
    });
    return tombstones;
}

} // namespace

namespace LocalSyncMergeEngine {

LocalSyncDocument normalizedDocument(quint64 revision, const QString &serverDeviceID,
                                     const QList<TodoItem> &primaryItems, const QList<TodoItem> &secondaryItems,
                                     const QList<QList<LocalSyncTombstone>> &tombstoneGroups)
{
    // Tombstones are settled first because the item pass needs the final winners to drop deleted
    // ids.
    const UuidMap<LocalSyncTombstone> winners = winningTombstones(tombstoneGroups);
    return {LocalSyncProtocol::currentVersion, revision, serverDeviceID,
            survivingItems(primaryItems, secondaryItems, winners), sortedTombstones(winners)};
}

LocalSyncDocument reconcileReplica(const QList<TodoItem> &localItems, const std::optional<LocalSyncDocument> &baseline,
                                   const LocalSyncDocument &remote, const QString &localDeviceID, Instant now)
{
    // The order of checks (remote, then baseline, then localDeviceID) decides which error a caller
    // sees when several are wrong.
    remote.validate();
    if (baseline)
        baseline->validate();
    LocalSyncProtocol::requireValidDeviceID(localDeviceID);

    QList<LocalSyncTombstone> localDeletions;
    // Deletions are inferred only against a baseline. An id the baseline had but the local list
    // lacks counts as deleted. For example, baseline {A, B} and local {A, C} give one tombstone
    // for B dated now, while C is new and is merged in.
    if (baseline) {
        UuidSet localIDs;
        localIDs.reserve(static_cast<size_t>(localItems.size()));
        for (const TodoItem &item : localItems)
            localIDs.insert(item.id);
        for (const TodoItem &item : baseline->items) {
            if (!localIDs.contains(item.id))
                localDeletions.append({item.id, now, localDeviceID});
        }
    }
    // Remote items come first, so the committed order is kept and new local items follow. The
    // tombstone groups are baseline, remote and fresh local deletions.
    return normalizedDocument(remote.revision, remote.serverDeviceID, remote.items, localItems,
                              {baseline ? baseline->tombstones : QList<LocalSyncTombstone>{}, remote.tombstones,
                               localDeletions});
}

LocalSyncDocument mergeExplicitPush(const LocalSyncDocument &current, const LocalSyncPushRequest &request)
{
    current.validate();
    request.validate();
    // Current items are primary, so pushed items new to the server are appended after the existing
    // ones.
    return normalizedDocument(current.revision, current.serverDeviceID, current.items, request.items,
                              {current.tombstones, request.tombstones});
}

LocalSyncDocument incrementingRevision(const LocalSyncDocument &document)
{
    // Checked before the increment, which would otherwise wrap the revision to 0, below every
    // earlier revision.
    if (document.revision == std::numeric_limits<quint64>::max())
        throw LocalSyncMergeError::revisionExhausted();
    LocalSyncDocument next = document;
    next.protocolVersion = LocalSyncProtocol::currentVersion;
    ++next.revision;
    return next;
}

bool hasSameContent(const LocalSyncDocument &a, const LocalSyncDocument &b)
{
    // List equality is order-sensitive. Normalised documents have a canonical tombstone order,
    // while item order follows first appearance.
    return a.serverDeviceID == b.serverDeviceID && a.items == b.items && a.tombstones == b.tombstones;
}

} // namespace LocalSyncMergeEngine
