#include "CommandLineTool.h"
#include "FileSystem.h"
#include "FileTodoRepository.h"
#include "TodoDocumentCoding.h"
#include "TodoTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Result {
    int exitCode;
    QString out;
    QString err;
};

// Runs the real `zedazur` binary on one todo file.
class CommandLineToolTest : public ::testing::Test
{
protected:
    TestFolder folder;
    QString todoFile = folder.todoFile();

    QProcess *start(const QStringList &arguments, QObject *parent = nullptr)
    {
        auto *process = new QProcess(parent);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZEDAZUR_DATA_PATH"), todoFile);
        process->setProcessEnvironment(environment);
        process->start(QStringLiteral(ZEDAZUR_CLI_PATH), arguments);
        return process;
    }

    static Result finish(QProcess *process)
    {
        process->waitForFinished(60'000);
        Result result{process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                      QString::fromUtf8(process->readAllStandardOutput()), QString::fromUtf8(process->readAllStandardError())};
        delete process;
        return result;
    }

    Result run(const QStringList &arguments) { return finish(start(arguments)); }

    QString add(const QString &title, QStringList options = {})
    {
        const Result result = run(QStringList{QStringLiteral("add"), title} + options);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return result.out.trimmed();
    }

    QList<TodoItem> stored() const { return FileTodoRepository(todoFile).load(); }
};

TEST_F(CommandLineToolTest, AddListShowAndEditATodo)
{
    const QString id = add(QStringLiteral("  장보기 "), {QStringLiteral("--date"), QStringLiteral("2026-12-14"), QStringLiteral("--time"),
                                                    QStringLiteral("9:30"), QStringLiteral("--priority"), QStringLiteral("high"),
                                                    QStringLiteral("--category=life"), QStringLiteral("--project"), QStringLiteral("집"),
                                                    QStringLiteral("--notes"), QStringLiteral("우유"), QStringLiteral("--deadline"),
                                                    QStringLiteral("2026-12-20"), QStringLiteral("--pin")});
    ASSERT_FALSE(QUuid::fromString(id).isNull()) << id.toStdString();
    QList<TodoItem> items = stored();
    ASSERT_EQ(items.size(), 1);
    const TodoItem item = items[0];
    EXPECT_EQ(item.title, QStringLiteral("장보기"));
    EXPECT_EQ(item.scheduledDate, QStringLiteral("2026-12-14"));
    EXPECT_EQ(item.startMinute, 570);
    EXPECT_EQ(item.priority, TodoPriority::high);
    EXPECT_EQ(item.category, TodoCategory::life);
    EXPECT_EQ(item.project, QStringLiteral("집"));
    EXPECT_EQ(item.notes, QStringLiteral("우유"));
    EXPECT_EQ(item.deadlineDate, QStringLiteral("2026-12-20"));
    EXPECT_TRUE(item.isPinned);
    EXPECT_EQ(item.origin, TodoOrigin::manual());

    const Result list = run({QStringLiteral("list")});
    EXPECT_TRUE(list.out.contains(QStringLiteral("장보기"))) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains(QStringLiteral("2026-12-14 09:30")));
    const Result show = run({QStringLiteral("show"), id.left(5).toLower()});
    EXPECT_TRUE(show.out.contains(QStringLiteral("ID: ") + id)) << show.out.toStdString();
    const Result json = run({QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(TodoDocumentCoding::decode(json.out.toUtf8()), stored());

    const Result edit = run({QStringLiteral("edit"), id.left(8), QStringLiteral("--title"), QStringLiteral("시장 보기"),
                             QStringLiteral("--no-date"), QStringLiteral("--no-project"), QStringLiteral("--unpin"),
                             QStringLiteral("--priority"), QStringLiteral("critical")});
    ASSERT_EQ(edit.exitCode, 0) << edit.err.toStdString();
    items = stored();
    EXPECT_EQ(items[0].title, QStringLiteral("시장 보기"));
    EXPECT_FALSE(items[0].scheduledDate);
    EXPECT_EQ(items[0].startMinute, 570) << "the time stays unless --no-time";
    EXPECT_EQ(items[0].project, QStringLiteral("생활")) << "a life todo without a project is given 생활, as the desktop program does";
    EXPECT_FALSE(items[0].isPinned);
    EXPECT_EQ(items[0].priority, TodoPriority::critical);
    EXPECT_GT(items[0].updatedAt, item.updatedAt);
}

// The tool run in this process, on the fixture's file, with a clock that
// moves on at every reading: a command that read it twice would stamp two
// instants.
class CommandLineToolClockTest : public CommandLineToolTest
{
protected:
    CommandLineToolClockTest() { qputenv("ZEDAZUR_DATA_PATH", todoFile.toUtf8()); }
    ~CommandLineToolClockTest() override { qunsetenv("ZEDAZUR_DATA_PATH"); }

    // What the command printed; fails the test when it did not succeed.
    QString runHere(const QStringList &arguments)
    {
        char *buffer = nullptr;
        size_t size = 0;
        std::FILE *out = ::open_memstream(&buffer, &size);
        const int exitCode = CommandLineTool(out, stderr, [this] { return lastReading += 1.5; }).run(arguments);
        std::fclose(out);
        const QString printed = QString::fromUtf8(buffer, qsizetype(size)).trimmed();
        std::free(buffer);
        EXPECT_EQ(exitCode, 0) << arguments.join(u' ').toStdString();
        return printed;
    }

    Instant lastReading = 800'000'000;
};

TEST_F(CommandLineToolClockTest, AddAndEditStampOneInstantInEveryField)
{
    // Given every option of add and then of edit, each command stamps all it changes with one reading of its clock.
    const QString id = runHere({QStringLiteral("add"), QStringLiteral("장보기"), QStringLiteral("--date=2026-12-14"),
                                QStringLiteral("--time=09:30"), QStringLiteral("--priority=high"), QStringLiteral("--category=life"),
                                QStringLiteral("--project=집"), QStringLiteral("--notes=우유"), QStringLiteral("--deadline=2026-12-20"),
                                QStringLiteral("--pin")});
    const Instant added = lastReading;
    ASSERT_EQ(stored().size(), 1);
    EXPECT_EQ(stored()[0].createdAt, added);
    EXPECT_EQ(stored()[0].updatedAt, added);

    runHere({QStringLiteral("edit"), id, QStringLiteral("--title=시장 보기"), QStringLiteral("--date=2026-12-15"),
             QStringLiteral("--no-time"), QStringLiteral("--category=urgent"), QStringLiteral("--priority=low"),
             QStringLiteral("--no-project"), QStringLiteral("--notes=두부"), QStringLiteral("--no-deadline"),
             QStringLiteral("--unpin")});
    const Instant edited = lastReading;
    ASSERT_GT(edited, added);
    const TodoItem item = stored()[0];
    EXPECT_EQ(item.title, QStringLiteral("시장 보기"));
    EXPECT_EQ(item.scheduledDate, QStringLiteral("2026-12-15"));
    EXPECT_FALSE(item.startMinute);
    EXPECT_EQ(item.category, TodoCategory::urgent);
    EXPECT_EQ(item.priority, TodoPriority::low);
    EXPECT_FALSE(item.project);
    EXPECT_EQ(item.notes, QStringLiteral("두부"));
    EXPECT_FALSE(item.deadlineDate);
    EXPECT_FALSE(item.isPinned);
    EXPECT_EQ(item.createdAt, added);
    EXPECT_EQ(item.updatedAt, edited);

    runHere({QStringLiteral("edit"), id, QStringLiteral("--priority=low")});
    EXPECT_EQ(stored()[0].updatedAt, edited) << "an edit that changes nothing stamps nothing";
}

TEST_F(CommandLineToolTest, DoneUndoneMoveAndRemove)
{
    const QString a = add(QStringLiteral("a")), b = add(QStringLiteral("b")), c = add(QStringLiteral("c"));
    EXPECT_EQ(run({QStringLiteral("done"), a, b}).exitCode, 0);
    // Each newly completed todo heads the completed group.
    EXPECT_EQ(titles(stored()), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    const Result open = run({QStringLiteral("list")});
    EXPECT_FALSE(open.out.contains(QStringLiteral("[x]"))) << "completed todos only with --all";
    EXPECT_EQ(run({QStringLiteral("list"), QStringLiteral("--all")}).out.count(QStringLiteral("[x]")), 2);
    EXPECT_EQ(run({QStringLiteral("undone"), b}).exitCode, 0);
    EXPECT_EQ(titles(stored()), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_FALSE(stored()[1].isCompleted);
    EXPECT_EQ(run({QStringLiteral("move"), b, QStringLiteral("0")}).exitCode, 0);
    EXPECT_EQ(titles(stored()), (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
    EXPECT_EQ(run({QStringLiteral("rm"), c, a}).exitCode, 0);
    EXPECT_EQ(titles(stored()), QStringList{QStringLiteral("b")});
    EXPECT_EQ(run({QStringLiteral("path")}).out.trimmed(), todoFile);
}

TEST_F(CommandLineToolTest, IDsMustNameExactlyOneTodo)
{
    FileTodoRepository(todoFile).save({makeTodoWithID("AB000000-0000-0000-0000-000000000001", QStringLiteral("one")),
                                       makeTodoWithID("AB100000-0000-0000-0000-000000000002", QStringLiteral("two"))});
    const Result ambiguous = run({QStringLiteral("done"), QStringLiteral("ab")});
    EXPECT_EQ(ambiguous.exitCode, 1);
    EXPECT_TRUE(ambiguous.err.startsWith(QStringLiteral("zedazur: "))) << ambiguous.err.toStdString();
    EXPECT_TRUE(ambiguous.err.contains(QStringLiteral("ab"))) << "the error names the ID";
    const Result unknown = run({QStringLiteral("rm"), QStringLiteral("ab0"), QStringLiteral("ffff")});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("ffff")));
    EXPECT_EQ(stored().size(), 2) << "a command with one bad ID changes nothing";
    EXPECT_EQ(run({QStringLiteral("done"), QStringLiteral("ab1")}).exitCode, 0);
    EXPECT_TRUE(stored()[1].isCompleted);
}

TEST_F(CommandLineToolTest, UsageErrorsExitWithTwo)
{
    const QString id = add(QStringLiteral("a"));
    const QList<QStringList> rows{
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("list"), QStringLiteral("--color")},
        {QStringLiteral("add")},
        {QStringLiteral("add"), QStringLiteral("x"), QStringLiteral("--date"), QStringLiteral("2026-02-30")},
        {QStringLiteral("add"), QStringLiteral("x"), QStringLiteral("--time"), QStringLiteral("24:00")},
        {QStringLiteral("add"), QStringLiteral("x"), QStringLiteral("--priority"), QStringLiteral("urgent")},
        {QStringLiteral("add"), QStringLiteral("x"), QStringLiteral("--date")},
        {QStringLiteral("edit"), id},
        {QStringLiteral("edit"), id, QStringLiteral("--date"), QStringLiteral("2026-01-01"), QStringLiteral("--no-date")},
        {QStringLiteral("move"), id, QStringLiteral("first")},
    };
    for (const QStringList &arguments : rows) {
        const Result result = run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.err.startsWith(QStringLiteral("zedazur: "))) << result.err.toStdString();
    }
    EXPECT_EQ(stored().size(), 1);
    const Result help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    for (const char *command : {"list", "add", "done", "undone", "rm", "edit", "move", "show", "path"})
        EXPECT_TRUE(help.out.contains(QLatin1String(command))) << command;
    EXPECT_EQ(run({QStringLiteral("add"), QStringLiteral("  ")}).exitCode, 1) << "a blank title is refused";
}

TEST_F(CommandLineToolTest, ADamagedFileMakesEveryWritingCommandFailUntouched)
{
    const QByteArray damaged = "[{\"id\": \"6F9619FF-8B86-D011-B42D-00C04FC964FF\", \"title\": 3}]";
    writeFile(todoFile, damaged);
    const QList<QStringList> rows{
        {QStringLiteral("add"), QStringLiteral("x")}, {QStringLiteral("done"), QStringLiteral("6F")},
        {QStringLiteral("undone"), QStringLiteral("6F")}, {QStringLiteral("rm"), QStringLiteral("6F")},
        {QStringLiteral("edit"), QStringLiteral("6F"), QStringLiteral("--pin")}, {QStringLiteral("move"), QStringLiteral("6F"), QStringLiteral("0")},
        {QStringLiteral("list")},
    };
    for (const QStringList &arguments : rows) {
        const Result result = run(arguments);
        EXPECT_EQ(result.exitCode, 1) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(result.err.contains(todoFile)) << result.err.toStdString();
        EXPECT_EQ(result.err.count(u'\n'), 1) << "one line";
    }
    EXPECT_EQ(readFile(todoFile), damaged);
}

TEST_F(CommandLineToolTest, ConcurrentAddsAllLand)
{
    add(QStringLiteral("existing"));
    constexpr int writers = 8;
    QList<QProcess *> processes;
    for (int i = 0; i < writers; ++i)
        processes.append(start({QStringLiteral("add"), QStringLiteral("writer %1").arg(i)}));
    QStringList ids;
    for (QProcess *process : processes) {
        const Result result = finish(process);
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        ids.append(result.out.trimmed());
    }
    const QList<TodoItem> items = stored();
    EXPECT_EQ(items.size(), writers + 1);
    for (const QString &id : ids) {
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const TodoItem &item) { return item.id == QUuid::fromString(id); }))
            << id.toStdString();
    }
}

// Forks a child that holds the todo file's lock until told to let go.
class LockHolder
{
public:
    explicit LockHolder(const QString &todoFile)
    {
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            throw std::runtime_error("pipe");
        m_child = ::fork();
        if (m_child == 0) {
            {
                const auto lock = FileSystem::system().lockTodoFile(todoFile);
                char byte = 1;
                (void)!::write(ready[1], &byte, 1);
                (void)!::read(release[0], &byte, 1);
            }
            ::_exit(0);
        }
        char byte;
        if (::read(ready[0], &byte, 1) != 1)
            throw std::runtime_error("lock holder did not start");
        m_release = release[1];
        ::close(ready[0]);
        ::close(ready[1]);
        ::close(release[0]);
    }

    void release()
    {
        const char byte = 1;
        (void)!::write(m_release, &byte, 1);
        ::close(m_release);
        int status = 0;
        ::waitpid(m_child, &status, 0);
    }

private:
    pid_t m_child = -1;
    int m_release = -1;
};

TEST_F(CommandLineToolTest, AWriterWaitsForAnotherProcessHoldingTheFileLock)
{
    LockHolder holder(todoFile);
    QProcess *writer = start({QStringLiteral("add"), QStringLiteral("waited")});
    ASSERT_TRUE(writer->waitForStarted());
    EXPECT_FALSE(writer->waitForFinished(500)) << "the writer went ahead while another process held the lock";
    EXPECT_FALSE(QFileInfo::exists(todoFile));
    holder.release();
    const Result result = finish(writer);
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(titles(stored()), QStringList{QStringLiteral("waited")});
}

TEST_F(CommandLineToolTest, AWriterKilledInTheMiddleOfSavingLeavesADecodableFile)
{
    QList<TodoItem> big;
    for (int i = 0; i < 3000; ++i)
        big.append(makeTodo(QStringLiteral("todo %1 with a longer title to make each write take a while").arg(i)));
    FileTodoRepository(todoFile).save(big.mid(0, 10));
    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        if (child == 0) {
            const FileTodoRepository repository(todoFile);
            for (int n = 0;; n = (n + 97) % big.size())
                repository.save(big.mid(0, n + 1));
        }
        ::usleep(20'000 + round * 17'000);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_NO_THROW(FileTodoRepository(todoFile).load()) << "round " << round;
    }
    EXPECT_EQ(run({QStringLiteral("add"), QStringLiteral("after the crashes")}).exitCode, 0);
}

TEST_F(CommandLineToolTest, WithoutAnOverrideTheDataFolderIsUsed)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("ZEDAZUR_DATA_PATH"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.path(QStringLiteral("xdg")));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ZEDAZUR_CLI_PATH), {QStringLiteral("path")});
    ASSERT_TRUE(process.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()).trimmed(), folder.path(QStringLiteral("xdg/Razozori/todos.json")));
    EXPECT_TRUE(QFileInfo::exists(folder.path(QStringLiteral("xdg/Razozori/.local-only-migration-v1"))));
}

} // namespace
