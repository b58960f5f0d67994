#include "TodoHistoryView.h"
#include "TodoTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using Source = TodoChangeJournal::Source;

const QTimeZone seoul("Asia/Seoul");
// 2026-12-13 10:05 in Seoul.
const Instant at = InstantClock::fromDateTime(QDateTime(QDate(2026, 12, 13), QTime(10, 5), seoul));

TodoItem edited(TodoItem item, const std::function<void(TodoItem &)> &edit)
{
    edit(item);
    return item;
}

TEST(TodoHistoryViewTest, EachChangeShowsWhenByWhatWhichTodosAndFields)
{
    const TodoItem a = makeTodo(QStringLiteral("보고서"));
    const TodoItem b = makeTodo(QStringLiteral("우유"));
    const TodoItem changed = edited(a, [](TodoItem &i) {
        i.title = QStringLiteral("보고서 쓰기");
        i.deadlineDate = QStringLiteral("2026-12-20");
        i.updatedAt = 500;
    });
    QList<TodoChange> many;
    for (int i = 0; i < TodoHistoryView::todosShownPerEntry + 2; ++i) {
        const TodoItem item = makeTodo(QStringLiteral("할 일 %1").arg(i));
        many.append({item.id, std::nullopt, item});
    }
    struct Row {
        const char *name;
        TodoChangeJournal::Entry entry;
        QStringList lines;
    };
    const Row rows[] = {
        {"deletion by the tool",
         {at, Source::commandLine, QStringLiteral("rm"), {{b.id, b, std::nullopt}}},
         {QStringLiteral("1. 2026-12-13 10:05  명령줄 rm"), QStringLiteral("   삭제: 우유")}},
        {"edit in the program, fields named",
         {at, Source::desktop, {}, {{a.id, a, changed}}},
         {QStringLiteral("1. 2026-12-13 10:05  데스크톱"), QStringLiteral("   고침 (제목, 마감일): 보고서 쓰기")}},
        {"a sync's addition and its lost values",
         {at, Source::sync, QStringLiteral("peer pull"), {{b.id, std::nullopt, b}, {a.id, changed, a, true}, {b.id, b, std::nullopt, true}}},
         {QStringLiteral("1. 2026-12-13 10:05  동기화 peer pull"), QStringLiteral("   추가: 우유"),
          QStringLiteral("   충돌에서 진 값 (제목, 마감일): 보고서"), QStringLiteral("   삭제에 밀린 고침: 우유")}},
        {"a calendar server's lost value",
         {at, Source::calendarServer, QStringLiteral("caldav sync"), {{a.id, changed, a, true}}},
         {QStringLiteral("1. 2026-12-13 10:05  캘린더 서버 caldav sync"), QStringLiteral("   충돌에서 진 값 (제목, 마감일): 보고서")}},
        {"a long change is cut short",
         {at, Source::commandLine, QStringLiteral("import"), many},
         {QStringLiteral("1. 2026-12-13 10:05  명령줄 import"), QStringLiteral("   추가: 할 일 0"), QStringLiteral("   추가: 할 일 1"),
          QStringLiteral("   추가: 할 일 2"), QStringLiteral("   추가: 할 일 3"), QStringLiteral("   추가: 할 일 4"),
          QStringLiteral("   … 그 밖에 할 일 2개")}},
        {"a change too large to keep",
         {at, Source::sync, {}, {}, false, 12000},
         {QStringLiteral("1. 2026-12-13 10:05  동기화"),
          QStringLiteral("   할 일 12000개 (너무 커서 기록하지 않았어요: 되돌릴 수 없어요)")}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(TodoHistoryView::lines({row.entry}, seoul), row.lines) << row.name;

    // Newest first, numbered from 1.
    const QStringList two = TodoHistoryView::lines({rows[0].entry, rows[1].entry}, seoul);
    EXPECT_EQ(two.value(2), QStringLiteral("2. 2026-12-13 10:05  데스크톱"));
}

TEST(TodoHistoryViewTest, JsonCarriesTheSameForScripts)
{
    const TodoItem a = makeTodo(QStringLiteral("보고서"));
    const TodoItem changed = edited(a, [](TodoItem &i) { i.isCompleted = true; });
    const QJsonArray entries =
        QJsonDocument::fromJson(TodoHistoryView::json({{at, Source::desktop, {}, {{a.id, a, changed}}}}, seoul)).array();
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject expected{
        {QStringLiteral("number"), 1},
        {QStringLiteral("at"), QStringLiteral("2026-12-13T10:05:00.000+09:00")},
        {QStringLiteral("source"), QStringLiteral("desktop")},
        {QStringLiteral("action"), QString()},
        {QStringLiteral("complete"), true},
        {QStringLiteral("todoCount"), 1},
        {QStringLiteral("todos"),
         QJsonArray{QJsonObject{
             {QStringLiteral("id"), a.id.toString(QUuid::WithoutBraces).toUpper()},
             {QStringLiteral("title"), QStringLiteral("보고서")},
             {QStringLiteral("change"), QStringLiteral("changed")},
             {QStringLiteral("fields"), QJsonArray{QStringLiteral("isCompleted")}},
             {QStringLiteral("lost"), false},
         }}},
    };
    EXPECT_EQ(entries[0].toObject(), expected) << QJsonDocument(entries[0].toObject()).toJson().toStdString();
}

} // namespace
