// The text and the JSON `peer pull|push|sync` print for a report.
#include "SyncReportView.h"

#include "FileTodoRepository.h"
#include "TodoTestSupport.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using Side = SyncChangeReport::Side;

QString shortID(const TodoItem &item)
{
    return item.id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

// This computer's file rebased onto the other side's edit: both sides edited
// one todo's title and deadline, this computer's edit is later; the other
// side deleted a todo this computer edited, and this computer deleted one
// the other side edited. "Server" changes here are what the result differs
// from the other side by.
struct Conflicted {
    TodoItem report = makeTodo(QStringLiteral("보고서"), 100);
    TodoItem shopping = makeTodo(QStringLiteral("장보기"), 100);
    TodoItem dishes = makeTodo(QStringLiteral("설거지"), 100);
    TodoItem ours = editedTodo(report, 300, [](TodoItem &item) {
        item.title = QStringLiteral("보고서 완성");
        item.deadlineDate = QStringLiteral("2026-12-24");
    });
    TodoItem theirs = editedTodo(report, 200, [](TodoItem &item) {
        item.title = QStringLiteral("보고서 초안");
        item.deadlineDate = QStringLiteral("2026-12-20");
    });
    TodoItem shoppingEdited = editedTodo(shopping, 200, [](TodoItem &item) { item.notes = QStringLiteral("두부\n달걀"); });
    TodoItem dishesEdited = editedTodo(dishes, 200, [](TodoItem &item) { item.isPinned = true; });

    SyncChangeReport syncReport() const
    {
        const QList<TodoItem> base{report, shopping, dishes};
        const QList<TodoItem> local{ours, shoppingEdited};
        const QList<TodoItem> remote{theirs, dishesEdited};
        const QList<TodoItem> merged = FileTodoRepository::rebasedItems(base, remote, local);
        SyncChangeReport result;
        result.recordChanges(Side::local, local, merged);
        result.recordMerge(base, local, remote, merged);
        result.recordChanges(Side::remote, remote, merged);
        return result;
    }
};

} // namespace

TEST(SyncReportView, EachChangeAndConflictOnItsLineWithTheValuesThatLost)
{
    // Scenario: plain text (no terminal): what changed on each side with the fields, then each conflict with the
    // value that lost and the value kept, multi-line notes on one line.
    const Conflicted c;
    const TerminalStyle plain(false, false);
    const QStringList lines = SyncReportView(plain).lines(c.syncReport());
    const QStringList expected{
        QStringLiteral("이 컴퓨터에서 바뀐 것 2개:"),
        QStringLiteral("  + 추가  %1  설거지").arg(shortID(c.dishes)),
        QStringLiteral("  - 삭제  %1  장보기").arg(shortID(c.shopping)),
        QStringLiteral("서버에서 바뀐 것 1개:"),
        QStringLiteral("  ~ 고침  %1  보고서 완성 (제목, 마감일)").arg(shortID(c.report)),
        QStringLiteral("충돌 3개:"),
        QStringLiteral("  ! 충돌  %1  보고서 완성: 서버에서 고친 값이 이 컴퓨터의 값에 밀렸어요").arg(shortID(c.report)),
        QStringLiteral("      제목 — 밀린 값: 보고서 초안, 남은 값: 보고서 완성"),
        QStringLiteral("      마감일 — 밀린 값: 2026-12-20, 남은 값: 2026-12-24"),
        QStringLiteral("  ! 충돌  %1  장보기: 이 컴퓨터의 변경이 서버의 삭제에 밀려 할 일이 없어졌어요").arg(shortID(c.shopping)),
        QStringLiteral("      메모 — 밀린 값: 두부 / 달걀"),
        QStringLiteral("  ! 충돌  %1  설거지: 이 컴퓨터에서 지웠지만 서버에서 고쳐서 남았어요").arg(shortID(c.dishes)),
    };
    EXPECT_EQ(lines, expected);
}

TEST(SyncReportView, ASyncThatChangedNothingSaysSo)
{
    SyncChangeReport report;
    const QList<TodoItem> same{makeTodo(QStringLiteral("그대로"), 100)};
    report.recordChanges(Side::local, same, same);
    report.recordMerge(same, same, same, same);
    const TerminalStyle plain(false, false);
    EXPECT_EQ(SyncReportView(plain).lines(report), QStringList{QStringLiteral("바뀐 것이 없어요.")});
}

TEST(SyncReportView, ColoursOnlyWhenTheStyleHasThem)
{
    // Scenario: a terminal with colours gets escapes on the markers and headings; without colours (a pipe, or
    // NO_COLOR) the same text has none.
    const Conflicted c;
    const QString coloured = SyncReportView(TerminalStyle(true, true)).lines(c.syncReport()).join(u'\n');
    const QString plain = SyncReportView(TerminalStyle(true, false)).lines(c.syncReport()).join(u'\n');
    EXPECT_TRUE(coloured.contains(QStringLiteral("\x1b[1;35m  ! 충돌  \x1b[0m")));
    EXPECT_TRUE(coloured.contains(QStringLiteral("\x1b[32m  + 추가  \x1b[0m")));
    EXPECT_FALSE(plain.contains(u'\x1b'));
    QString stripped = coloured;
    stripped.remove(QRegularExpression(QStringLiteral("\x1b\\[[0-9;]*m")));
    EXPECT_EQ(stripped, plain);
}

TEST(SyncReportView, LongValuesAreCutOnACharacterBoundary)
{
    const QString tall = QString(79, u'가') + QStringLiteral("😀끝");
    const QString cut = SyncReportView::shortValue(tall);
    EXPECT_EQ(cut, QString(79, u'가') + u'…');
    const QString emojiAtTheCut = QString(78, u'가') + QStringLiteral("😀😀😀");
    EXPECT_EQ(SyncReportView::shortValue(emojiAtTheCut), QString(78, u'가') + u'…');
    EXPECT_EQ(SyncReportView::shortValue(QStringLiteral("짧은\n두 줄")), QStringLiteral("짧은 / 두 줄"));
}

TEST(SyncReportView, JsonNamesKindsSidesFieldsAndTheLostAndKeptValues)
{
    // Scenario: the JSON for scripts carries the same report: keys of the todo file, lost and kept values by key,
    // kept null when the todo is gone, the whole todo when no fields are named.
    const Conflicted c;
    const QJsonObject json = SyncReportView::json(c.syncReport());
    const QJsonArray local = json[QStringLiteral("changes")][QStringLiteral("local")].toArray();
    ASSERT_EQ(local.size(), 2);
    EXPECT_EQ(local[0][QStringLiteral("kind")], QStringLiteral("added"));
    EXPECT_EQ(local[0][QStringLiteral("id")], c.dishes.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(local[0][QStringLiteral("fields")].toArray(), QJsonArray());
    EXPECT_EQ(local[1][QStringLiteral("kind")], QStringLiteral("deleted"));
    EXPECT_EQ(local[1][QStringLiteral("title")], QStringLiteral("장보기"));
    const QJsonArray server = json[QStringLiteral("changes")][QStringLiteral("server")].toArray();
    ASSERT_EQ(server.size(), 1);
    EXPECT_EQ(server[0][QStringLiteral("kind")], QStringLiteral("changed"));
    EXPECT_EQ(server[0][QStringLiteral("fields")].toArray(), (QJsonArray{QStringLiteral("title"), QStringLiteral("deadlineDate")}));

    const QJsonArray conflicts = json[QStringLiteral("conflicts")].toArray();
    ASSERT_EQ(conflicts.size(), 3);
    const QJsonValue both = conflicts[0];
    EXPECT_EQ(both[QStringLiteral("kind")], QStringLiteral("changeLost"));
    EXPECT_EQ(both[QStringLiteral("loser")], QStringLiteral("server"));
    EXPECT_EQ(both[QStringLiteral("title")], QStringLiteral("보고서 완성"));
    EXPECT_EQ(both[QStringLiteral("lost")].toObject(),
              (QJsonObject{{QStringLiteral("title"), QStringLiteral("보고서 초안")},
                           {QStringLiteral("deadlineDate"), QStringLiteral("2026-12-20")}}));
    EXPECT_EQ(both[QStringLiteral("kept")].toObject(),
              (QJsonObject{{QStringLiteral("title"), QStringLiteral("보고서 완성")},
                           {QStringLiteral("deadlineDate"), QStringLiteral("2026-12-24")}}));
    const QJsonValue gone = conflicts[1];
    EXPECT_EQ(gone[QStringLiteral("kind")], QStringLiteral("editLostToDeletion"));
    EXPECT_EQ(gone[QStringLiteral("loser")], QStringLiteral("local"));
    EXPECT_EQ(gone[QStringLiteral("lost")].toObject(), (QJsonObject{{QStringLiteral("notes"), QStringLiteral("두부\n달걀")}}));
    EXPECT_TRUE(gone[QStringLiteral("kept")].isNull());
    const QJsonValue kept = conflicts[2];
    EXPECT_EQ(kept[QStringLiteral("kind")], QStringLiteral("deletionLost"));
    EXPECT_EQ(kept[QStringLiteral("kept")][QStringLiteral("isPinned")], true) << "the whole todo";
    EXPECT_EQ(kept[QStringLiteral("lost")][QStringLiteral("createdAt")], QStringLiteral("2001-01-01T00:00:10.000Z"));
}
