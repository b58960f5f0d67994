// The report of a sync, worked out from what real merges read and wrote:
// the file's three-way rebase (field by field) and the sync protocol's merge
// (the newer whole todo, tombstones first).
#include "SyncChangeReport.h"

#include "FileTodoRepository.h"
#include "LocalSyncMergeEngine.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Side = SyncChangeReport::Side;
using Conflict = SyncChangeReport::Conflict;

QString fieldKeys(const QList<TodoItemField> &fields)
{
    QStringList keys;
    for (TodoItemField field : fields)
        keys.append(TodoItemFields::key(field));
    return keys.join(u',');
}

// "added 우유" / "changed 보고서 title,notes" / "deleted 장보기".
QStringList describe(const QList<SyncChangeReport::Change> &changes)
{
    QStringList lines;
    for (const SyncChangeReport::Change &change : changes) {
        static const char *const kinds[] = {"added", "changed", "deleted"};
        QString line = QLatin1String(kinds[int(change.kind())]) + u' ' + change.item().title;
        if (!change.fields().isEmpty())
            line += u' ' + fieldKeys(change.fields());
        lines.append(line);
    }
    return lines;
}

// "changeLost remote title lost=R kept=L".
QStringList describe(const QList<Conflict> &conflicts)
{
    QStringList lines;
    for (const Conflict &conflict : conflicts) {
        static const char *const kinds[] = {"changeLost", "editLostToDeletion", "deletionLost"};
        lines.append(QStringLiteral("%1 %2 %3 lost=%4 kept=%5")
                         .arg(QLatin1String(kinds[int(conflict.kind)]),
                              conflict.loser == Side::local ? QStringLiteral("local") : QStringLiteral("remote"),
                              fieldKeys(conflict.fields), conflict.lost.title + u'/' + conflict.lost.notes.value_or(QString()),
                              conflict.kept ? conflict.kept->title + u'/' + conflict.kept->notes.value_or(QString())
                                            : QStringLiteral("-")));
    }
    return lines;
}

} // namespace

TEST(SyncChangeReport, ChangesOnASideAreAdditionsFieldChangesAndDeletions)
{
    // Scenario: a todo added, one with two fields changed, one deleted; a new updatedAt alone is no change.
    const TodoItem report = makeTodo(QStringLiteral("보고서"), 100);
    const TodoItem shopping = makeTodo(QStringLiteral("장보기"), 100);
    const TodoItem touched = makeTodo(QStringLiteral("그대로"), 100);
    const TodoItem milk = makeTodo(QStringLiteral("우유"), 200);
    const struct {
        const char *name;
        QList<TodoItem> before;
        QList<TodoItem> after;
        QStringList expected;
    } rows[] = {
        {"nothing changed", {report, shopping}, {report, shopping}, {}},
        {"both empty", {}, {}, {}},
        {"only updatedAt", {touched}, {editedTodo(touched, 300, [](TodoItem &) {})}, {}},
        {"added", {report}, {report, milk}, {QStringLiteral("added 우유")}},
        {"deleted", {report, shopping}, {report}, {QStringLiteral("deleted 장보기")}},
        {"changed fields, in field order",
         {report},
         {editedTodo(report, 200,
                 [](TodoItem &item) {
                     item.notes = QStringLiteral("초안");
                     item.title = QStringLiteral("보고서 쓰기");
                     item.deadlineDate = QStringLiteral("2026-12-24");
                 })},
         {QStringLiteral("changed 보고서 쓰기 title,deadlineDate,notes")}},
        {"all at once",
         {report, shopping},
         {milk, editedTodo(report, 200, [](TodoItem &item) { item.isCompleted = true; })},
         {QStringLiteral("added 우유"), QStringLiteral("changed 보고서 isCompleted"), QStringLiteral("deleted 장보기")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SyncChangeReport result;
        result.recordChanges(Side::remote, row.before, row.after);
        EXPECT_EQ(describe(result.changes(Side::remote)), row.expected);
        EXPECT_TRUE(result.changes(Side::local).isEmpty());
        EXPECT_TRUE(result.conflicts().isEmpty());
        EXPECT_EQ(result.isEmpty(), row.expected.isEmpty());
    }
}

TEST(SyncChangeReport, StepsOfOneSyncAddUpPerTodo)
{
    // Scenario: a pull and a push both change this computer's file; per todo the report goes from the first step's
    // before to the last step's after, so steps that cancel out leave nothing.
    const TodoItem report = makeTodo(QStringLiteral("보고서"), 100);
    const TodoItem retitled = editedTodo(report, 200, [](TodoItem &item) { item.title = QStringLiteral("보고서 쓰기"); });
    const TodoItem noted = editedTodo(retitled, 300, [](TodoItem &item) { item.notes = QStringLiteral("초안"); });
    const TodoItem milk = makeTodo(QStringLiteral("우유"), 200);

    SyncChangeReport pull;
    pull.recordChanges(Side::local, {report}, {retitled, milk});
    SyncChangeReport push;
    push.recordChanges(Side::local, {retitled, milk}, {noted});
    pull.append(push);
    EXPECT_EQ(describe(pull.changes(Side::local)), QStringList{QStringLiteral("changed 보고서 쓰기 title,notes")})
        << "the added and then deleted todo is gone from the report";

    SyncChangeReport back;
    back.recordChanges(Side::local, {report}, {retitled});
    back.recordChanges(Side::local, {retitled}, {report});
    EXPECT_TRUE(back.isEmpty()) << "changed and changed back";
}

TEST(SyncChangeReport, ConflictsOfRealMergesWithTheValuesThatLost)
{
    // Scenario: for each kind of disagreement, the merges decide and the report names the loser, the fields whose
    // values lost, the losing version and what was kept.
    const TodoItem base = makeTodo(QStringLiteral("보고서"), 100);
    const auto title = [&](const char *text, Instant at) {
        return editedTodo(base, at, [text](TodoItem &item) { item.title = QString::fromUtf8(text); });
    };
    const auto notes = [&](const char *text, Instant at) {
        return editedTodo(base, at, [text](TodoItem &item) { item.notes = QString::fromUtf8(text); });
    };
    const TodoItem added = makeTodo(QStringLiteral("새 할 일"), 300);

    // This computer's file rebases the other side's edit onto its own.
    const auto rebase = [](const QList<TodoItem> &b, const QList<TodoItem> &local, const QList<TodoItem> &remote,
                           const QList<LocalSyncTombstone> &) { return FileTodoRepository::rebasedItems(b, remote, local); };
    // The server keeps the newer whole todo; tombstones win.
    const auto protocol = [](const QList<TodoItem> &, const QList<TodoItem> &local, const QList<TodoItem> &remote,
                             const QList<LocalSyncTombstone> &tombstones) {
        return LocalSyncMergeEngine::normalizedDocument(1, QStringLiteral("mac"), remote, local, {tombstones}).items;
    };
    using Merge = std::function<QList<TodoItem>(const QList<TodoItem> &, const QList<TodoItem> &,
                                                const QList<TodoItem> &, const QList<LocalSyncTombstone> &)>;
    const struct {
        const char *name;
        Merge merge;
        QList<TodoItem> base, local, remote;
        QList<LocalSyncTombstone> tombstones;
        QStringList expected;
    } rows[] = {
        {"nothing changed", rebase, {base}, {base}, {base}, {}, {}},
        {"one side changed", rebase, {base}, {title("보고서 쓰기", 200)}, {base}, {}, {}},
        {"both changed the same field alike", rebase, {base}, {title("같음", 200)}, {title("같음", 300)}, {}, {}},
        {"both changed different fields: both kept", rebase, {base}, {title("L", 200)}, {notes("R", 300)}, {}, {}},
        {"both changed the title: the later edit keeps it", rebase, {base}, {title("L", 300)}, {title("R", 200)}, {},
         {QStringLiteral("changeLost remote title lost=R/ kept=L/")}},
        {"the same, the other way round", rebase, {base}, {title("L", 200)}, {title("R", 300)}, {},
         {QStringLiteral("changeLost local title lost=L/ kept=R/")}},
        {"an edit lost to the other side's deletion", rebase, {base}, {notes("두부", 200)}, {}, {},
         {QStringLiteral("editLostToDeletion local notes lost=보고서/두부 kept=-")}},
        {"a deletion lost to the other side's edit", rebase, {base}, {}, {notes("두부", 200)}, {},
         {QStringLiteral("deletionLost local  lost=보고서/ kept=보고서/두부")}},
        {"both deleted", rebase, {base}, {}, {}, {}, {}},
        {"the protocol keeps the newer whole todo: a field only the older side changed is lost", protocol, {base},
         {notes("두부", 200)}, {title("R", 300)}, {},
         {QStringLiteral("changeLost local notes lost=보고서/두부 kept=R/")}},
        {"a tombstone removes a todo edited after it", protocol, {base}, {notes("두부", 400)}, {base},
         {{base.id, 300, QStringLiteral("mac")}},
         {QStringLiteral("editLostToDeletion local notes lost=보고서/두부 kept=-")}},
        {"a todo added under a deleted id", protocol, {}, {added}, {}, {{added.id, 200, QStringLiteral("mac")}},
         {QStringLiteral("editLostToDeletion local  lost=새 할 일/ kept=-")}},
        {"added on one side only", rebase, {}, {added}, {}, {}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        SyncChangeReport report;
        report.recordMerge(row.base, row.local, row.remote, row.merge(row.base, row.local, row.remote, row.tombstones));
        EXPECT_EQ(describe(report.conflicts()), row.expected);
    }
}

TEST(SyncChangeReport, LostValuesComeBackWhenTheJournalEntryIsUndone)
{
    // Scenario: the journal's record of the values this computer (local) lost holds, for lost fields, the kept
    // todo with only those values put back (the winner's other edits stay), for an edit lost to a deletion the
    // edited todo, and nothing for a lost deletion or for what the other side lost (undoing that would take back
    // a value this computer won with). Undoing it (the rebase from after to before) brings the values back.
    const TodoItem report = makeTodo(QStringLiteral("보고서"), 100);
    const TodoItem shopping = makeTodo(QStringLiteral("장보기"), 100);
    const TodoItem dishes = makeTodo(QStringLiteral("설거지"), 100);
    const TodoItem laundry = makeTodo(QStringLiteral("빨래"), 100);
    const TodoItem ours = editedTodo(report, 300, [](TodoItem &item) { item.title = QStringLiteral("보고서 완성"); });
    const TodoItem theirs = editedTodo(report, 400, [](TodoItem &item) {
        item.title = QStringLiteral("보고서 초안");
        item.notes = QStringLiteral("표 넣기");
    });
    const TodoItem shoppingEdited = editedTodo(shopping, 200, [](TodoItem &item) { item.notes = QStringLiteral("두부"); });
    const TodoItem dishesEdited = editedTodo(dishes, 200, [](TodoItem &item) { item.isPinned = true; });
    const TodoItem laundryOurs = editedTodo(laundry, 300, [](TodoItem &item) { item.title = QStringLiteral("빨래 개기"); });
    const TodoItem laundryTheirs = editedTodo(laundry, 200, [](TodoItem &item) { item.title = QStringLiteral("빨래 널기"); });

    const QList<TodoItem> base{report, shopping, dishes, laundry};
    const QList<TodoItem> local{ours, shoppingEdited, laundryOurs};
    const QList<TodoItem> remote{theirs, dishesEdited, laundryTheirs};
    const QList<TodoItem> merged = FileTodoRepository::rebasedItems(base, remote, local);
    SyncChangeReport result;
    result.recordMerge(base, local, remote, merged);
    ASSERT_EQ(result.conflicts().size(), 4);

    const QList<TodoChange> lost = result.lostValues();
    ASSERT_EQ(lost.size(), 2) << "neither the lost deletion nor the other side's lost title is recorded";
    EXPECT_TRUE(lost[0].lostInConflict && lost[1].lostInConflict);
    EXPECT_EQ(lost[0].id, report.id);
    ASSERT_TRUE(lost[0].before && lost[0].after);
    EXPECT_EQ(lost[0].before->title, QStringLiteral("보고서 완성"));
    EXPECT_EQ(lost[0].before->notes, QStringLiteral("표 넣기")) << "a value both kept stays";
    EXPECT_EQ(lost[0].after->title, QStringLiteral("보고서 초안"));
    EXPECT_EQ(lost[1].before, shoppingEdited);
    EXPECT_FALSE(lost[1].after);

    QList<TodoItem> before, after;
    for (const TodoChange &change : lost) {
        if (change.before)
            before.append(*change.before);
        if (change.after)
            after.append(*change.after);
    }
    const QList<TodoItem> undone = FileTodoRepository::rebasedItems(after, before, merged);
    QStringList names = titles(undone);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("보고서 완성"), QStringLiteral("빨래 개기"), QStringLiteral("설거지"), QStringLiteral("장보기")}));
}
