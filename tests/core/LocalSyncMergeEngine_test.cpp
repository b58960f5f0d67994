/*
 * Checks the merge engine by its results. Per id, the item with the later updatedAt wins, and
 * equal times go to the greater encoding. Tombstones remove their items, keep one per id by
 * greatest deletedAt then device, and sort by deletedAt then upper-case UUID text. The tests also
 * cover reconciling a local list against a committed baseline, explicit pushes, revision
 * increments and content comparison. Most tests are tables whose rows are named by SCOPED_TRACE,
 * built through the helpers below. The last test covers the commit boundary that decides whether a
 * client may adopt a server reply.
 */
#include "LocalSyncCodec.h"
#include "LocalSyncFixtures.h"
#include "LocalSyncMergeEngine.h"
#include "LocalSyncMergeError.h"
#include "LocalSyncReplicaCommitBoundary.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>

using namespace LocalSyncFixtures;
using namespace LocalSyncMergeEngine;

namespace {

// Largest revision: the increment test expects one below it to reach it, and this value itself to
// throw revisionExhausted.
constexpr quint64 maxRevision = std::numeric_limits<quint64>::max();
// Quiet NaN used as a malformed date; tests also negate it to get a NaN with the sign bit set.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// Wraps normalizedDocument with revision 5 and macID as server device, so tests vary only the two
// item lists and the tombstone groups, which default to none.
LocalSyncDocument merged(const QList<TodoItem> &primary, const QList<TodoItem> &secondary,
                         const QList<QList<LocalSyncTombstone>> &groups = {})
{
    return normalizedDocument(5, macID, primary, secondary, groups);
}

// Passes only if call throws a LocalSyncMergeError equal to expected; returning normally records a
// failure, and any other exception type leaves the test.
template <typename Call>
void expectMergeError(Call &&call, const LocalSyncMergeError &expected)
{
    try {
        call();
        ADD_FAILURE() << "no error, expected " << expected.what();
    } catch (const LocalSyncMergeError &error) {
        EXPECT_EQ(error, expected) << error.what();
    }
}

// Upper-case text without braces, the key the tests expect for tombstones tied on deletedAt, as
// opposed to QUuid's own operator<.
QString canonicalText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

TEST(LocalSyncMergeEngine, NewestVersionWinsAtTheFirstPosition)
{
    // Scenario: per id the later updatedAt wins, whichever list it came from, at the id's first position.
    const struct {
        const char *name;
        QList<TodoItem> primary;
        QList<TodoItem> secondary;
        // Summary strings in result order; in the duplicates row, updatedAt 3 beats 2 and 1, so
        // only "1:y" remains.
        std::vector<std::string> expected;
    } rows[] = {
        {"one millisecond later in secondary", {item(1, "old", 10.000)}, {item(1, "new", 10.001)}, {"1:new"}},
        {"one millisecond later in primary", {item(1, "new", 10.001)}, {item(1, "old", 10.000)}, {"1:new"}},
        {"replacement keeps the first position",
         {item(1, "a", 1), item(2, "b", 1)}, {item(2, "b2", 2), item(1, "a", 1)}, {"1:a", "2:b2"}},
        {"new ids follow in their order", {item(1, "a", 1)}, {item(3, "c", 1), item(2, "b", 1)}, {"1:a", "3:c", "2:b"}},
        {"duplicates inside one list collapse", {item(1, "x", 1), item(1, "y", 3), item(1, "z", 2)}, {}, {"1:y"}},
        {"both lists empty", {}, {}, {}},
    };
    // Every result must carry protocol version 3 plus the revision 5 and macID passed by merged,
    // whatever the rows hold.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const LocalSyncDocument result = merged(row.primary, row.secondary);
        EXPECT_EQ(summary(result.items), row.expected);
        EXPECT_EQ(result.protocolVersion, 3);
        EXPECT_EQ(result.revision, 5u);
        EXPECT_EQ(result.serverDeviceID, macID);
    }
}

TEST(LocalSyncMergeEngine, EqualTimesAreDecidedByTheEncodedBytes)
{
    // Scenario: two versions with the same updatedAt; the greater sorted-key encoding wins in every arrangement.
    TodoItem done = item(1, "same", 7);
    // Differs from the plain "same" item only in completion; the table expects its encoding to
    // sort greater, so it wins.
    done.isCompleted = true;
    TodoItem tagged = item(1, "same", 7);
    // The key "zz" sorts last in the sorted-key encoding, so tagged continues with ',' where the
    // plain item closes with '}'. ',' is the smaller byte, which makes tagged the loser.
    tagged.extraFields.insert(QStringLiteral("zz"), TodoJSONValue(1.0));
    const struct {
        const char *name;
        TodoItem loser;
        TodoItem winner;
    } rows[] = {
        {"titles differ", item(1, "alpha", 7), item(1, "beta", 7)},
        {"completion differs", item(1, "same", 7), done},
        {"a trailing extra key: ',' sorts before '}'", tagged, item(1, "same", 7)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Guards the table itself: if the loser's encoding were not smaller, a failure would point
        // at the row, not the engine.
        ASSERT_LT(LocalSyncCodec::encode(row.loser), LocalSyncCodec::encode(row.winner));
        // The pair split across both lists in each order and held inside one list in each order,
        // so the winner cannot depend on position or source list.
        const QList<LocalSyncDocument> arrangements{merged({row.loser}, {row.winner}), merged({row.winner}, {row.loser}),
                                                    merged({row.loser, row.winner}, {}), merged({}, {row.winner, row.loser})};
        for (const LocalSyncDocument &result : arrangements)
            EXPECT_EQ(result.items, QList<TodoItem>{row.winner});
    }
}

TEST(LocalSyncMergeEngine, TombstonesAlwaysRemoveTheirItems)
{
    // Scenario: the phone edits an item after the computer deleted it; the deletion still wins.
    const LocalSyncDocument current = document(3, {item(2, "kept", 1)}, {tombstone(1, 50, macID)});
    // Item 1's updatedAt 100 is later than the tombstone's 50, yet the item is still dropped, and
    // item 2 stays.
    const LocalSyncPushRequest push{3, 3, phoneID, {item(1, "edited later", 100), item(2, "kept", 1)}, {}};
    const LocalSyncDocument result = mergeExplicitPush(current, push);
    EXPECT_EQ(summary(result.items), std::vector<std::string>{"2:kept"});
    EXPECT_EQ(result.tombstones, QList<LocalSyncTombstone>{tombstone(1, 50, macID)});
}

TEST(LocalSyncMergeEngine, TombstoneWithGreatestTimeThenDeviceWins)
{
    // Scenario: competing tombstones of one id; the group order never matters.
    const struct {
        const char *name;
        LocalSyncTombstone a;
        LocalSyncTombstone b;
        LocalSyncTombstone winner;
    } rows[] = {
        {"equal time, greater device id", tombstone(1, 9, "mac-a"), tombstone(1, 9, "phone-z"), tombstone(1, 9, "phone-z")},
        {"later time beats greater device id", tombstone(1, 10, "a"), tombstone(1, 9, "z"), tombstone(1, 10, "a")},
        {"identical tombstones", tombstone(1, 9), tombstone(1, 9), tombstone(1, 9)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Both group orders and both tombstones in one group must pick the same winner. For
        // example, time 10 with device "a" beats time 9 with "z", because time is compared before
        // device.
        EXPECT_EQ(merged({}, {}, {{row.a}, {row.b}}).tombstones, QList<LocalSyncTombstone>{row.winner});
        EXPECT_EQ(merged({}, {}, {{row.b}, {row.a}}).tombstones, QList<LocalSyncTombstone>{row.winner});
        EXPECT_EQ(merged({}, {}, {{row.b, row.a}}).tombstones, QList<LocalSyncTombstone>{row.winner});
    }
}

TEST(LocalSyncMergeEngine, TombstonesSortByTimeThenCanonicalUuidText)
{
    // Scenario: ties in deletedAt are ordered by the upper-case UUID text, not by QUuid's own order.
    const QUuid textFirst = QUuid(QStringLiteral("10000000-0000-0000-c000-000000000000"));  // Microsoft variant
    const QUuid textSecond = QUuid(QStringLiteral("20000000-0000-0000-8000-000000000000")); // DCE variant
    ASSERT_TRUE(textSecond < textFirst) << "QUuid orders by variant first; the row must show the difference";
    // letters and digits check that '9' sorts before 'A' in the upper-case text.
    const QUuid letters = QUuid(QStringLiteral("a0000000-0000-4000-8000-000000000000"));
    const QUuid digits = QUuid(QStringLiteral("90000000-0000-4000-8000-000000000000"));
    // Shuffled input: deletedAt -3 and 1 must lead by time, then the four tombstones at 5 follow
    // by their text.
    const QList<LocalSyncTombstone> input{{letters, 5, phoneID}, {textSecond, 5, phoneID}, {digits, 5, phoneID},
                                          {uuid(1), 1, phoneID}, {textFirst, 5, phoneID}, {uuid(2), -3, phoneID}};

    QStringList order;
    for (const LocalSyncTombstone &tombstone : merged({}, {}, {input}).tombstones)
        order.append(QString::number(tombstone.deletedAt) + u' ' + canonicalText(tombstone.id));
    EXPECT_EQ(order, (QStringList{"-3 " + canonicalText(uuid(2)), "1 " + canonicalText(uuid(1)),
                                  "5 " + canonicalText(textFirst), "5 " + canonicalText(textSecond),
                                  "5 " + canonicalText(digits), "5 " + canonicalText(letters)}));
}

TEST(LocalSyncMergeEngine, MalformedDatesCannotBreakTheOrder)
{
    // Scenario: a peer sends NaN bit patterns as dates; the result is sorted and independent of input order.
    QList<LocalSyncTombstone> tombstones{tombstone(1, notANumber), tombstone(2, 4), tombstone(3, -notANumber), tombstone(4, notANumber, macID),
                                         tombstone(5, -1), tombstone(6, notANumber)};
    const LocalSyncDocument first = merged({item(7, "a", notANumber)}, {item(7, "b", notANumber)}, {tombstones});
    std::reverse(tombstones.begin(), tombstones.end());
    const LocalSyncDocument second = merged({item(7, "b", notANumber)}, {item(7, "a", notANumber)}, {tombstones});

    // Comparing encodings checks items and tombstones byte for byte, so swapping the item lists
    // and reversing the tombstones must change nothing.
    EXPECT_EQ(LocalSyncCodec::encode(first), LocalSyncCodec::encode(second));
    QList<QUuid> ids;
    for (const LocalSyncTombstone &tombstone : first.tombstones)
        ids.append(tombstone.id);
    // The negated NaN sorts before every number and the three positive NaNs after all numbers, in
    // the order 1, 4, 6.
    EXPECT_EQ(ids, (QList<QUuid>{uuid(3), uuid(5), uuid(2), uuid(1), uuid(4), uuid(6)}));
    // Both versions of item 7 have NaN updatedAt; the winner "b" must not depend on which list
    // holds it.
    EXPECT_EQ(summary(first.items), std::vector<std::string>{"7:b"});
}

TEST(LocalSyncMergeEngine, RandomMergesKeepTheDocumentInvariants)
{
    // Scenario: seeded random lists; ids unique, no tombstoned item, sorted tombstones, group order irrelevant.
    std::mt19937 random(20260102);
    // A fresh distribution per call over the closed range [low, high], all sharing the one engine.
    const auto randomInt = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        QList<TodoItem> primary, secondary;
        QList<LocalSyncTombstone> groupA, groupB;
        // Ids 1 to 30 and times 0 to 4 make duplicate ids, equal times and tombstoned items
        // frequent; about one draw in four also adds a tombstone.
        for (int i = 0; i < 40; ++i) {
            (randomInt(0, 1) ? primary : secondary).append(item(randomInt(1, 30), QString::number(randomInt(0, 3)), randomInt(0, 4)));
            if (randomInt(0, 3) == 0)
                (randomInt(0, 1) ? groupA : groupB).append(tombstone(randomInt(1, 30), randomInt(0, 4), randomInt(0, 1) ? macID : phoneID));
        }
        const LocalSyncDocument result = merged(primary, secondary, {groupA, groupB});
        // Swapping the two groups must give the same tombstones.
        EXPECT_EQ(result.tombstones, merged(primary, secondary, {groupB, groupA}).tombstones);

        QSet<QUuid> tombstoned, itemIDs;
        for (const LocalSyncTombstone &tombstone : result.tombstones) {
            EXPECT_FALSE(tombstoned.contains(tombstone.id));
            tombstoned.insert(tombstone.id);
        }
        for (const TodoItem &item : result.items) {
            EXPECT_FALSE(itemIDs.contains(item.id));
            EXPECT_FALSE(tombstoned.contains(item.id));
            itemIDs.insert(item.id);
        }
        // Restates the expected tombstone order, deletedAt then canonical text, independently of
        // the engine.
        EXPECT_TRUE(std::is_sorted(result.tombstones.begin(), result.tombstones.end(), [](const auto &a, const auto &b) {
            return a.deletedAt != b.deletedAt ? a.deletedAt < b.deletedAt : canonicalText(a.id) < canonicalText(b.id);
        }));
        // Swapping the lists changes only the order of the items, never which version wins.
        QList<TodoItem> swapped = merged(secondary, primary, {groupA, groupB}).items;
        QList<TodoItem> items = result.items;
        // Sorting both lists by id text removes the position difference, leaving only which
        // version won each id.
        const auto byID = [](const TodoItem &a, const TodoItem &b) { return canonicalText(a.id) < canonicalText(b.id); };
        std::sort(swapped.begin(), swapped.end(), byID);
        std::sort(items.begin(), items.end(), byID);
        EXPECT_EQ(items, swapped);
    }
}

TEST(LocalSyncMergeEngine, ReconcileWithoutBaselineOnlyAddsAndCompetes)
{
    // Scenario: before the first commit nothing counts as deleted; remote items stay first.
    const LocalSyncDocument remote = document(0, {item(1, "remote only", 1), item(2, "old", 1)}, {tombstone(9, 1)});
    // A nullopt baseline means no earlier commit, so nothing is deleted. Local item 2 (time 2)
    // beats the remote one (time 1) at the remote's position, local-only item 3 is appended, and
    // the remote tombstones and revision 0 carry over.
    const LocalSyncDocument result =
        reconcileReplica({item(2, "edited", 2), item(3, "mac only", 1)}, std::nullopt, remote, macID, 500);
    EXPECT_EQ(summary(result.items), (std::vector<std::string>{"1:remote only", "2:edited", "3:mac only"}));
    EXPECT_EQ(result.tombstones, remote.tombstones);
    EXPECT_EQ(result.revision, 0u);
    EXPECT_EQ(result.serverDeviceID, macID);
}

TEST(LocalSyncMergeEngine, ReconcileTurnsLocalDeletionsIntoTombstones)
{
    // Scenario: the baseline holds A and B, the computer's file only B; A gets a tombstone dated now.
    const LocalSyncDocument committed = document(8, {item(1, "A", 1), item(2, "B", 1)}, {tombstone(5, 2, phoneID)});
    // Item 1 is in the baseline but missing locally, so it gets a tombstone dated now, 700, with
    // device macID, sorted after the existing deletedAt 2.
    const LocalSyncDocument result = reconcileReplica({item(2, "B", 1)}, committed, committed, macID, 700);
    EXPECT_EQ(summary(result.items), std::vector<std::string>{"2:B"});
    EXPECT_EQ(result.tombstones, (QList<LocalSyncTombstone>{tombstone(5, 2, phoneID), tombstone(1, 700, macID)}));
    EXPECT_EQ(result.revision, 8u);
    EXPECT_FALSE(hasSameContent(result, committed));

    // A local list equal to the baseline adds no tombstone, so the content matches the commit.
    const LocalSyncDocument unchanged = reconcileReplica(committed.items, committed, committed, macID, 700);
    EXPECT_TRUE(hasSameContent(unchanged, committed));
}

TEST(LocalSyncMergeEngine, ReconcileAndPushValidateFirst)
{
    // Scenario: invalid inputs fail before any merging, in the documented order.
    const LocalSyncDocument valid = document(1, {});
    LocalSyncDocument version2 = valid;
    version2.protocolVersion = 2;
    LocalSyncDocument unnamed = valid;
    unnamed.serverDeviceID.clear();
    const LocalSyncPushRequest push{3, 1, phoneID, {}, {}};
    // Its empty device id makes the request invalid; the row with the version 2 current uses it to
    // show the current document is checked first.
    const LocalSyncPushRequest badPush{3, 1, QString(), {}, {}};
    const struct {
        const char *name;
        std::function<void()> call;
        // incompatibleProtocol pairs the supported version 3 with the offending one.
        LocalSyncMergeError expected;
    } rows[] = {
        {"remote of version 2", [&] { reconcileReplica({}, valid, version2, macID, 0); }, LocalSyncMergeError::incompatibleProtocol(3, 2)},
        {"baseline without id", [&] { reconcileReplica({}, unnamed, valid, macID, 0); }, LocalSyncMergeError::invalidDeviceID()},
        {"empty local device id", [&] { reconcileReplica({}, std::nullopt, valid, QString(), 0); }, LocalSyncMergeError::invalidDeviceID()},
        {"local device id of 129 bytes", [&] { reconcileReplica({}, std::nullopt, valid, QString(129, u'm'), 0); },
         LocalSyncMergeError::invalidDeviceID()},
        {"current checked before request", [&] { mergeExplicitPush(version2, badPush); }, LocalSyncMergeError::incompatibleProtocol(3, 2)},
        {"request without device id", [&] { mergeExplicitPush(valid, badPush); }, LocalSyncMergeError::invalidDeviceID()},
        {"request of version 4", [&] { mergeExplicitPush(valid, {4, 1, phoneID, {}, {}}); }, LocalSyncMergeError::incompatibleProtocol(3, 4)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        expectMergeError(row.call, row.expected);
    }
    // The valid push shows the failures above come from the bad fields, not from the shared
    // documents.
    EXPECT_NO_THROW(mergeExplicitPush(valid, push));
}

TEST(LocalSyncMergeEngine, PushMergesListsAndIgnoresItsBaseAndDevice)
{
    // Scenario: an empty push changes nothing; a push's own revision and device never reach the result.
    const LocalSyncDocument current = document(12, {item(1, "a", 1), item(2, "b", 1)}, {tombstone(3, 1)});
    // Base revision 999 differs from current's 12, yet nothing is rejected or changed.
    const LocalSyncDocument unchanged = mergeExplicitPush(current, {3, 999, phoneID, {}, {}});
    EXPECT_TRUE(hasSameContent(unchanged, current));
    EXPECT_EQ(unchanged.revision, 12u);

    const LocalSyncDocument result =
        mergeExplicitPush(current, {3, 0, QStringLiteral("other-phone"), {item(4, "new", 1), item(2, "b2", 2)}, {tombstone(1, 2)}});
    // Current's order leads: item 1 is removed by the pushed tombstone, item 2 keeps its place
    // with the later b2, and new item 4 follows.
    EXPECT_EQ(summary(result.items), (std::vector<std::string>{"2:b2", "4:new"}));
    // Tombstones sorted by deletedAt: 1 before 2.
    EXPECT_EQ(result.tombstones, (QList<LocalSyncTombstone>{tombstone(3, 1), tombstone(1, 2)}));
    EXPECT_EQ(result.revision, 12u);
    EXPECT_EQ(result.serverDeviceID, macID);
}

TEST(LocalSyncMergeEngine, RevisionGrowsByOneUntilExhausted)
{
    // Scenario: the increment sets version 3 and stops at the largest unsigned 64-bit value.
    const struct {
        const char *name;
        quint64 revision;
        quint64 expected;
    } rows[] = {{"from zero", 0, 1}, {"below 2^53", (quint64(1) << 53), (quint64(1) << 53) + 1}, {"to the largest", maxRevision - 1, maxRevision}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        LocalSyncDocument input = document(row.revision, {item(1, "a", 1)}, {tombstone(2, 1)});
        // Input at version 2 shows the increment also lifts the version to 3 and leaves items and
        // tombstones alone.
        input.protocolVersion = 2;
        LocalSyncDocument expected = input;
        expected.protocolVersion = 3;
        expected.revision = row.expected;
        EXPECT_EQ(incrementingRevision(input), expected);
    }
    expectMergeError([] { incrementingRevision(document(maxRevision, {})); }, LocalSyncMergeError::revisionExhausted());
}

TEST(LocalSyncMergeEngine, SameContentIgnoresVersionAndRevisionOnly)
{
    // Scenario: content means server id, items in order and tombstones in order.
    const LocalSyncDocument base = document(1, {item(1, "a", 1), item(2, "b", 1)}, {tombstone(3, 1)});
    // Copies base and applies one edit, so each row differs from base in a single respect.
    const auto changed = [&](const std::function<void(LocalSyncDocument &)> &edit) {
        LocalSyncDocument copy = base;
        edit(copy);
        return copy;
    };
    const struct {
        const char *name;
        LocalSyncDocument other;
        bool same;
    } rows[] = {
        {"only the revision differs", changed([](auto &d) { d.revision = 2; }), true},
        {"only the version differs", changed([](auto &d) { d.protocolVersion = 2; }), true},
        {"items in another order", changed([](auto &d) { std::swap(d.items[0], d.items[1]); }), false},
        {"an item field differs", changed([](auto &d) { d.items[1].isPinned = true; }), false},
        {"another tombstone", changed([](auto &d) { d.tombstones.append(tombstone(4, 1)); }), false},
        {"another server id", changed([](auto &d) { d.serverDeviceID = phoneID; }), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hasSameContent(base, row.other), row.same);
    }
}

TEST(LocalSyncReplicaCommitBoundary, AdvancesOnlyWhenTheListIsUnchanged)
{
    // Scenario: a client may adopt the server's reply only if its list is still the one it pushed.
    const QList<TodoItem> pushed{item(1, "a", 1), item(2, "b", 1)};
    // Same id as pushed[1] with only the title changed, so the row tests content, not identity.
    TodoItem edited = pushed[1];
    edited.title = QStringLiteral("b2");
    const struct {
        const char *name;
        QList<TodoItem> original;
        QList<TodoItem> current;
        bool expected;
    } rows[] = {
        {"both empty", {}, {}, true},
        {"unchanged", pushed, pushed, true},
        {"one more item", pushed, pushed + QList<TodoItem>{item(3, "c", 1)}, false},
        {"an edited item", pushed, {pushed[0], edited}, false},
        {"reordered", pushed, {pushed[1], pushed[0]}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Exact order counts: a reordered list with the same items also blocks advancing.
        EXPECT_EQ(LocalSyncReplicaCommitBoundary::mayAdvanceAcceptedBaseline(row.original, row.current), row.expected);
    }
}
