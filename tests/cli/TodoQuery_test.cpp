#include "TerminalStyle.h"
#include "TodoListView.h"
#include "TodoQuery.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Wednesday 2026-12-16; its week runs from Monday 12-14 to Sunday 12-20.
const QDate today(2026, 12, 16);

QList<TodoItem> fixture()
{
    TodoItem milk = makeTodo(QStringLiteral("우유 사기"));
    milk.scheduledDate = QStringLiteral("2026-12-16");
    milk.startMinute = 540;
    milk.project = QStringLiteral("집");
    milk.priority = TodoPriority::high;
    TodoItem report = makeTodo(QStringLiteral("보고서 제출"));
    report.deadlineDate = QStringLiteral("2026-12-10");
    TodoItem tea = makeTodo(QStringLiteral("Milk Tea"));
    tea.scheduledDate = QStringLiteral("2026-12-14");
    TodoItem early = makeTodo(QStringLiteral("아침 회의"));
    early.scheduledDate = QStringLiteral("2026-12-16");
    early.startMinute = 480;
    TodoItem sunday = makeTodo(QStringLiteral("산책"));
    sunday.scheduledDate = QStringLiteral("2026-12-20");
    TodoItem nextWeek = makeTodo(QStringLiteral("다음 주 일"));
    nextWeek.scheduledDate = QStringLiteral("2026-12-21");
    TodoItem dueSoon = makeTodo(QStringLiteral("신청서"));
    dueSoon.deadlineDate = QStringLiteral("2026-12-18");
    TodoItem office = makeTodo(QStringLiteral("회사 일"));
    office.project = QStringLiteral("회사");
    office.priority = TodoPriority::low;
    office.notes = QStringLiteral("우유 두 팩도");
    TodoItem stored = makeTodo(QStringLiteral("보관한 일"));
    stored.archivedAt = 50.0;
    stored.deadlineDate = QStringLiteral("2026-12-01");
    TodoItem done = makeTodo(QStringLiteral("운동"), 100.0, true);
    done.scheduledDate = QStringLiteral("2026-12-16");
    done.deadlineDate = QStringLiteral("2026-12-01");
    return {milk, report, tea, early, sunday, nextWeek, dueSoon, office, stored, done};
}

QStringList shownTitles(const QList<TodoQuery::Group> &groups)
{
    QStringList result;
    for (const TodoQuery::Group &group : groups) {
        if (group.kind == TodoQuery::Group::Kind::overdue)
            result.append(QStringLiteral("[지남]"));
        else if (group.kind == TodoQuery::Group::Kind::day)
            result.append(u'[' + group.day.toString(Qt::ISODate) + u']');
        for (const TodoItem *item : group.items)
            result.append(item->title);
    }
    return result;
}

TEST(TodoQueryTest, ViewsAndFiltersOnAFixtureList)
{
    using View = TodoQuery::View;
    using Completion = TodoQuery::Completion;
    struct Row {
        const char *name;
        TodoQuery query;
        QStringList expected;
    };
    const QList<Row> rows{
        {"list: open todos in stored order", {},
         {"우유 사기", "보고서 제출", "Milk Tea", "아침 회의", "산책", "다음 주 일", "신청서", "회사 일"}},
        {"list --done", {.completion = Completion::done}, {"운동"}},
        {"list --all", {.completion = Completion::all},
         {"우유 사기", "보고서 제출", "Milk Tea", "아침 회의", "산책", "다음 주 일", "신청서", "회사 일", "보관한 일", "운동"}},
        {"today: overdue, then days left behind, then today by start", {.view = View::today},
         {"보고서 제출", "Milk Tea", "아침 회의", "우유 사기"}},
        {"week: overdue, then Monday to Sunday", {.view = View::week},
         {"[지남]", "보고서 제출", "[2026-12-14]", "Milk Tea", "[2026-12-16]", "아침 회의", "우유 사기", "[2026-12-18]",
          "신청서", "[2026-12-20]", "산책"}},
        {"overdue", {.view = View::overdue}, {"보고서 제출"}},
        {"overdue --all keeps a completed one out of the overdue mark", {.view = View::overdue, .completion = Completion::all},
         {"보고서 제출"}},
        {"--project, ignoring case", {.project = QStringLiteral("집")}, {"우유 사기"}},
        {"--priority", {.priority = TodoPriority::low}, {"회사 일"}},
        {"a word in the title or the notes", {.words = {QStringLiteral("우유")}}, {"우유 사기", "회사 일"}},
        {"a word in another case", {.words = {QStringLiteral("MILK")}}, {"Milk Tea"}},
        {"every word must match", {.words = {QStringLiteral("우유"), QStringLiteral("사기")}}, {"우유 사기"}},
        {"initial consonants", {.words = {QStringLiteral("ㅇㅇㅅ")}}, {}},
        {"initial consonants of the title", {.words = {QStringLiteral("ㅇㅇ")}}, {"우유 사기"}},
        {"decomposed Hangul", {.words = {QStringLiteral("회의").normalized(QString::NormalizationForm_D)}}, {"아침 회의"}},
        {"a word in the project", {.words = {QStringLiteral("회사")}}, {"회사 일"}},
        {"today with a filter", {.view = View::today, .priority = TodoPriority::high}, {"우유 사기"}},
        {"no match", {.words = {QStringLiteral("없는말")}}, {}},
    };
    const QList<TodoItem> items = fixture();
    for (const Row &row : rows)
        EXPECT_EQ(shownTitles(row.query.run(items, today)), row.expected) << row.name;
}

TEST(TodoQueryTest, WeekAcrossTheYearEnd)
{
    TodoItem sunday = makeTodo(QStringLiteral("일요일"));
    sunday.scheduledDate = QStringLiteral("2027-01-03");
    TodoItem monday = makeTodo(QStringLiteral("월요일"));
    monday.scheduledDate = QStringLiteral("2026-12-28");
    TodoItem after = makeTodo(QStringLiteral("다음 월요일"));
    after.scheduledDate = QStringLiteral("2027-01-04");
    const TodoQuery week{.view = TodoQuery::View::week};
    EXPECT_EQ(shownTitles(week.run({sunday, monday, after}, QDate(2026, 12, 31))),
              (QStringList{"[2026-12-28]", "월요일", "[2027-01-03]", "일요일"}));
}

TEST(TodoQueryTest, ListLinesNumberTodosAndMarkOverdueDeadlines)
{
    const QList<TodoItem> items = fixture();
    const TodoQuery query{.view = TodoQuery::View::week};
    const TerminalStyle plain(false, false);
    const QStringList lines = TodoListView(plain, today).lines(query.run(items, today));
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], QStringLiteral("마감 지남"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1  ") + TodoListView::shortID(items[1].id) + QStringLiteral("  [ ] 보고서 제출")))
        << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("마감 2026-12-10 지남!")));
    EXPECT_EQ(lines[4], QStringLiteral("12월 16일 수요일 (오늘)"));
    EXPECT_TRUE(lines[8].contains(QStringLiteral("마감 2026-12-18")) && !lines[8].contains(QStringLiteral("지남")))
        << lines[8].toStdString();
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(u'\x1b')) << "no colour without a terminal";

    const TerminalStyle coloured(true, true);
    const QString red = TodoListView(coloured, today).line(1, 1, items[1]);
    EXPECT_TRUE(red.contains(QStringLiteral("\x1b[1;31m마감 2026-12-10 지남!\x1b[0m"))) << red.toStdString();
}

TEST(TodoQueryTest, NumbersAreAlignedToTheWidestNumber)
{
    QList<TodoItem> items;
    for (int i = 0; i < 12; ++i)
        items.append(makeTodo(QStringLiteral("할 일 %1").arg(i)));
    const QStringList lines = TodoListView(TerminalStyle(false, false), today).lines(TodoQuery{}.run(items, today));
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral(" 1  "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[11].startsWith(QStringLiteral("12  "))) << lines[11].toStdString();
}

} // namespace
