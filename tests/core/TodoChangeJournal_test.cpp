#include "FileTodoRepository.h"
#include "TodoChangeJournal.h"
#include "TodoChangeReversal.h"
#include "TodoTestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using Source = TodoChangeJournal::Source;

constexpr Instant now = 800'000'000;

class TodoChangeJournalTest : public ::testing::Test
{
protected:
    TestFolder folder;
    TodoChangeJournal journal{folder.todoFile()};
    FileTodoRepository repository{folder.todoFile()};
    FileTodoRepository recorded = repository.recordingChanges(Source::commandLine, QStringLiteral("edit"), [] { return now; });

    static TodoChangeJournal::Entry entry(const QString &action, QList<TodoChange> changes)
    {
        return {now, Source::desktop, action, std::move(changes)};
    }
};

TEST_F(TodoChangeJournalTest, EntriesComeBackAsTheyWereAppendedInTheBackupsFolder)
{
    TodoItem a = makeTodo(QStringLiteral("보고서"));
    TodoItem edited = a;
    edited.title = QStringLiteral("보고서 쓰기");
    edited.notes = QChar(0xFEFF) + QStringLiteral("메모"); // a leading U+FEFF is text, kept like any other
    const QList<TodoChangeJournal::Entry> written{
        entry(QStringLiteral("add"), {{a.id, std::nullopt, a}}),
        entry(QString(), {{a.id, a, edited}}),
        {now + 1, Source::sync, QStringLiteral("pull"), {{a.id, edited, std::nullopt, true}}},
        {now + 2, Source::calendarServer, QStringLiteral("caldav sync"), {{a.id, a, edited, true}}},
    };
    for (const TodoChangeJournal::Entry &e : written)
        journal.append(e);
    journal.append(entry(QStringLiteral("nothing"), {}));

    EXPECT_EQ(journal.path(), folder.path(QStringLiteral("Backups/todos.json.journal")));
    EXPECT_EQ(journal.entries(), written) << "an entry without changes is not recorded";
    EXPECT_EQ(written[1].changes[0].changedFields(), (QList<TodoItemField>{TodoItemField::title, TodoItemField::notes}));
}

TEST_F(TodoChangeJournalTest, ATornOrDamagedLineIsSkippedAndLaterAppendsStillRead)
{
    const TodoItem a = makeTodo(QStringLiteral("a")), b = makeTodo(QStringLiteral("b"));
    journal.append(entry(QStringLiteral("one"), {{a.id, std::nullopt, a}}));
    journal.append(entry(QStringLiteral("two"), {{b.id, std::nullopt, b}}));
    // A crash in the middle of the second append: its line ends half way.
    QByteArray bytes = readFile(journal.path());
    bytes.chop(bytes.size() / 3);
    writeFile(journal.path(), bytes + "\n{\"not\": \"an entry\"}\n\xff\xfe\n");
    ASSERT_EQ(journal.entries().size(), 1);
    EXPECT_EQ(journal.entries()[0].action, QStringLiteral("one"));

    // The next entry starts on a line of its own, after the torn one.
    writeFile(journal.path(), readFile(journal.path()) + "{\"action\":\"tor");
    journal.append(entry(QStringLiteral("three"), {{b.id, b, std::nullopt}}));
    QStringList actions;
    for (const TodoChangeJournal::Entry &e : journal.entries())
        actions.append(e.action);
    EXPECT_EQ(actions, (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
}

TEST_F(TodoChangeJournalTest, TheJournalStaysWithinItsBoundKeepingTheNewestEntries)
{
    // Entries of about 300 KB each (a field this program does not know,
    // which has no length limit): several times the bound in all.
    TodoItem big = makeTodo(QStringLiteral("큰 할 일"));
    big.extraFields.insert(QStringLiteral("x-attachment"), QString(100'000, u'가'));
    const int appended = 100;
    for (int i = 0; i < appended; ++i) {
        journal.append({now + i, Source::commandLine, QString::number(i), {{big.id, std::nullopt, big}}});
        ASSERT_LE(QFileInfo(journal.path()).size(), TodoChangeJournal::maximumBytes) << "after entry " << i;
    }
    const QList<TodoChangeJournal::Entry> kept = journal.entries();
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_LT(kept.size(), appended);
    EXPECT_EQ(kept.last().action, QString::number(appended - 1)) << "the newest entry is kept";
    for (qsizetype i = 1; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].action.toInt(), kept[i - 1].action.toInt() + 1) << "what is kept is the newest run, in order";

    // One change larger than an entry may be is listed without its todos.
    QList<TodoChange> huge;
    for (int i = 0; i < 10; ++i) {
        TodoItem item = big;
        item.id = QUuid::createUuid();
        huge.append({item.id, std::nullopt, item});
    }
    journal.append({now, Source::sync, QStringLiteral("huge"), huge});
    EXPECT_LE(QFileInfo(journal.path()).size(), TodoChangeJournal::maximumBytes);
    const TodoChangeJournal::Entry last = journal.entries().last();
    EXPECT_EQ(last.action, QStringLiteral("huge"));
    EXPECT_FALSE(last.complete);
    EXPECT_TRUE(last.changes.isEmpty());
    EXPECT_EQ(last.touchedCount(), 10);
}

TEST_F(TodoChangeJournalTest, AJournalGrownPastAnyReadIsStillReadAndCompacted)
{
    // Another program let the journal grow past what a file read takes
    // (256 MiB, sparse here), its last line an entry: the history reads the
    // newest entries, and the next append compacts it instead of failing.
    const TodoItem a = makeTodo(QStringLiteral("a")), b = makeTodo(QStringLiteral("b"));
    const QByteArray last = '\n' + TodoChangeJournal::encodedLine(entry(QStringLiteral("old"), {{a.id, std::nullopt, a}})) + '\n';
    writeFile(journal.path(), "");
    {
        QFile file(journal.path());
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(FileSystem::maximumReadBytes + 1024));
        ASSERT_EQ(file.write(last), last.size());
    }
    EXPECT_EQ(journal.entries().size(), 1);
    journal.append(entry(QStringLiteral("new"), {{b.id, std::nullopt, b}}));
    EXPECT_LE(QFileInfo(journal.path()).size(), TodoChangeJournal::maximumBytes);
    const QList<TodoChangeJournal::Entry> entries = journal.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].action, QStringLiteral("old"));
    EXPECT_EQ(entries[1].action, QStringLiteral("new"));
}

TEST_F(TodoChangeJournalTest, ARecordingRepositoryRecordsOnlyTheTodosEachWriteChanged)
{
    const TodoItem a = makeTodo(QStringLiteral("a")), b = makeTodo(QStringLiteral("b")), c = makeTodo(QStringLiteral("c"));
    repository.save({a, b, c});
    EXPECT_FALSE(QFileInfo::exists(journal.path())) << "a repository that does not record writes no journal";

    TodoItem b2 = b;
    b2.title = QStringLiteral("b2");
    b2.updatedAt = 200;
    recorded.saveMergingChanges({a, b, c}, {a, b2});
    recorded.replaceIfUnchanged({a, b2}, {a, b2, c});
    recorded.update([](TodoState &) {}); // changes nothing: no entry

    const QList<TodoChangeJournal::Entry> entries = journal.entries();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].source, Source::commandLine);
    EXPECT_EQ(entries[0].action, QStringLiteral("edit"));
    EXPECT_EQ(entries[0].at, now);
    EXPECT_EQ(entries[0].changes, (QList<TodoChange>{{b.id, b, b2}, {c.id, c, std::nullopt}}));
    EXPECT_EQ(entries[1].changes, (QList<TodoChange>{{c.id, std::nullopt, c}}));
}

TEST_F(TodoChangeJournalTest, DeletingAllLocalDataRemovesTheJournal)
{
    recorded.save({makeTodo(QStringLiteral("a"))});
    ASSERT_TRUE(QFileInfo::exists(journal.path()));
    repository.deleteAllLocalData();
    EXPECT_FALSE(QFileInfo::exists(journal.path()));
    EXPECT_TRUE(journal.entries().isEmpty());
}

TEST_F(TodoChangeJournalTest, AJournalThatCannotBeWrittenLeavesTheSavedChangeAndSaysSo)
{
    writeFile(folder.path(QStringLiteral("Backups")), "a file where the folder should be");
    QStringList said;
    const FileTodoRepository failing = repository.recordingChanges(Source::desktop, {}, [] { return now; },
                                                                   [&said](const QString &line) { said.append(line); });
    failing.save({makeTodo(QStringLiteral("a"))});
    EXPECT_EQ(titles(repository.load()), QStringList{QStringLiteral("a")});
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("변경은 저장했지만 변경 기록을 남기지 못했어요"))) << said[0].toStdString();
}

// Undoing one entry against the list as it is now.
struct ReversalRow {
    const char *name;
    std::function<QList<TodoChange>(const TodoItem &a)> changes; // the entry, on a todo "a"
    std::function<QList<TodoItem>(const TodoItem &a)> current;   // the list now
    std::function<void(const TodoItem &a, const QList<TodoItem> &result)> check;
};

TodoItem with(TodoItem item, const std::function<void(TodoItem &)> &edit, Instant updatedAt)
{
    edit(item);
    item.updatedAt = updatedAt;
    return item;
}

TEST(TodoChangeReversalTest, UndoMergesWithWhatChangedSince)
{
    const auto retitled = [](TodoItem &i) { i.title = QStringLiteral("고친 제목"); };
    const auto noted = [](TodoItem &i) { i.notes = QStringLiteral("남의 메모"); };
    const auto otherTitle = [](TodoItem &i) { i.title = QStringLiteral("남이 고친 제목"); };
    const TodoItem other = makeTodo(QStringLiteral("다른 할 일"));
    const ReversalRow rows[] = {
        {"an edit comes undone and a later edit of another field stays",
         [&](const TodoItem &a) { return QList<TodoChange>{{a.id, a, with(a, retitled, 200)}}; },
         [&](const TodoItem &a) { return QList<TodoItem>{other, with(with(a, retitled, 200), noted, 300)}; },
         [&](const TodoItem &a, const QList<TodoItem> &r) {
             ASSERT_EQ(r.size(), 2);
             EXPECT_EQ(r[1].title, a.title);
             EXPECT_EQ(r[1].notes, QStringLiteral("남의 메모"));
             EXPECT_EQ(r[1].updatedAt, now);
             EXPECT_EQ(r[0], other);
         }},
        {"the same field changed later by someone else keeps their value",
         [&](const TodoItem &a) { return QList<TodoChange>{{a.id, a, with(a, retitled, 200)}}; },
         [&](const TodoItem &a) { return QList<TodoItem>{with(a, otherTitle, 300)}; },
         [&](const TodoItem &a, const QList<TodoItem> &r) {
             ASSERT_EQ(r.size(), 1);
             EXPECT_EQ(r[0], with(a, otherTitle, 300)) << "nothing of the undo is left to apply";
         }},
        {"a deletion comes undone with the todo's id, at the top, as the newest edit",
         [&](const TodoItem &a) { return QList<TodoChange>{{a.id, a, std::nullopt}}; },
         [&](const TodoItem &) { return QList<TodoItem>{other}; },
         [&](const TodoItem &a, const QList<TodoItem> &r) {
             ASSERT_EQ(r.size(), 2);
             EXPECT_EQ(r[0].id, a.id);
             EXPECT_EQ(r[0].title, a.title);
             EXPECT_EQ(r[0].updatedAt, now);
         }},
        {"an addition comes undone",
         [&](const TodoItem &a) { return QList<TodoChange>{{a.id, std::nullopt, a}}; },
         [&](const TodoItem &a) { return QList<TodoItem>{a, other}; },
         [&](const TodoItem &, const QList<TodoItem> &r) { EXPECT_EQ(r, QList<TodoItem>{other}); }},
        {"an edited todo deleted since stays deleted",
         [&](const TodoItem &a) { return QList<TodoChange>{{a.id, a, with(a, retitled, 200)}}; },
         [&](const TodoItem &) { return QList<TodoItem>{other}; },
         [&](const TodoItem &, const QList<TodoItem> &r) { EXPECT_EQ(r, QList<TodoItem>{other}); }},
        {"a value that lost in a sync comes back",
         [&](const TodoItem &a) { return QList<TodoChange>{{a.id, with(a, noted, 150), with(a, retitled, 200), true}}; },
         [&](const TodoItem &a) { return QList<TodoItem>{with(a, retitled, 200)}; },
         [&](const TodoItem &a, const QList<TodoItem> &r) {
             ASSERT_EQ(r.size(), 1);
             EXPECT_EQ(r[0].notes, QStringLiteral("남의 메모"));
             EXPECT_EQ(r[0].title, a.title);
         }},
    };
    for (const ReversalRow &row : rows) {
        SCOPED_TRACE(row.name);
        const TodoItem a = makeTodo(QStringLiteral("원래 제목"));
        const TodoChangeJournal::Entry entry{100, Source::commandLine, {}, row.changes(a)};
        const TodoChangeReversal::Result result =
            TodoChangeReversal::reverted(entry, row.current(a), now, [](const QUuid &) { return false; });
        row.check(a, result.items);
        EXPECT_TRUE(result.renewedIDs.isEmpty());
    }
}

TEST(TodoChangeReversalTest, ADeletedTodoWhoseIDASyncDeletedForGoodComesBackUnderANewID)
{
    const TodoItem a = makeTodo(QStringLiteral("지운 할 일"));
    const TodoChangeJournal::Entry entry{100, Source::sync, {}, {{a.id, a, std::nullopt}}};
    const TodoChangeReversal::Result result =
        TodoChangeReversal::reverted(entry, {}, now, [&a](const QUuid &id) { return id == a.id; });
    ASSERT_EQ(result.items.size(), 1);
    EXPECT_NE(result.items[0].id, a.id);
    EXPECT_EQ(result.items[0].title, a.title);
    EXPECT_EQ(result.renewedIDs, (QList<std::pair<QUuid, QUuid>>{{a.id, result.items[0].id}}));
}

} // namespace
