#include "shell/AppDelegate.h"

#include "AppTestSupport.h"
#include "DiagnosticLines.h"
#include "TodoDocumentCoding.h"
#include "TodoTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// A fresh home, data, config and temporary folder for every test, so the
// real ones are never touched.
class AppDelegateTest : public ::testing::Test
{
protected:
    AppDelegateTest()
    {
        coreApplication();
        redirectUserFolders(environment, folder);
        environment.set("TMPDIR", folder.path(QStringLiteral("tmp")));
        environment.unset("ZEDAZUR_DATA_PATH");
        QDir().mkpath(folder.path(QStringLiteral("tmp")));
        QDir().mkpath(folder.path(QStringLiteral("work")));
        previousDirectory = QDir::currentPath();
        QDir::setCurrent(folder.path(QStringLiteral("work")));
    }
    ~AppDelegateTest() override { QDir::setCurrent(previousDirectory); }

    QString localOnlyFile() const { return folder.path(QStringLiteral("data/Razozori/todos.json")); }

    TestFolder folder;
    ScopedEnvironment environment;
    QString previousDirectory;
};

TEST_F(AppDelegateTest, RepositoryChoiceByDataPath)
{
    // Given each kind of ZEDAZUR_DATA_PATH value, the todo file is that path or the local-only location.
    struct Row {
        const char *name;
        std::optional<QByteArray> value;
        QString expected;
    };
    const QString work = folder.path(QStringLiteral("work"));
    const Row rows[] = {
        {"unset", std::nullopt, localOnlyFile()},
        {"empty", QByteArray(""), localOnlyFile()},
        {"blank", QByteArray(" \t\n "), localOnlyFile()},
        {"absolute", folder.path(QStringLiteral("custom/mine.json")).toUtf8(), folder.path(QStringLiteral("custom/mine.json"))},
        {"relative", QByteArray("sub/todos.json"), work + QStringLiteral("/sub/todos.json")},
        {"leading_space_kept", QByteArray(" spaced.json"), work + QStringLiteral("/ spaced.json")},
        {"trailing_newline_kept", QByteArray("lined.json\n"), work + QStringLiteral("/lined.json\n")},
    };
    for (const Row &row : rows) {
        ScopedEnvironment rowEnvironment;
        rowEnvironment.set("ZEDAZUR_DATA_PATH", row.value);
        EXPECT_EQ(AppDelegate::makeRepository().filePath(), row.expected) << row.name;
    }
}

TEST_F(AppDelegateTest, DataPathSkipsTheLocationLookup)
{
    // Given ZEDAZUR_DATA_PATH, no data folder and no migration marker are made.
    environment.set("ZEDAZUR_DATA_PATH", folder.path(QStringLiteral("custom.json")));
    AppDelegate::makeRepository();
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("data"))));
}

TEST_F(AppDelegateTest, FailedLookupFallsBackToTemporaryStorageAndStillWorks)
{
    // Given a data folder that cannot be created, the program says so in one line and keeps its todos in the temporary folder.
    writeFile(folder.path(QStringLiteral("blocker")), "a file, not a folder");
    environment.set("XDG_DATA_HOME", folder.path(QStringLiteral("blocker/data")));

    DiagnosticLines diagnostics;
    AppDelegate delegate({}, diagnostics.sink());
    delegate.applicationDidFinishLaunching();
    const QStringList lines = diagnostics.lines();

    const QString expectedFile = folder.path(QStringLiteral("tmp/Razozori/todos.json"));
    ASSERT_NE(delegate.store(), nullptr);
    EXPECT_EQ(delegate.store()->repository().filePath(), expectedFile);
    const QString prefix = QStringLiteral("ZedazurApp: using temporary storage after Application Support lookup failed: ");
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(prefix)) << lines[0].toStdString();
    EXPECT_GT(lines[0].size(), prefix.size()) << "the error's description follows";
    EXPECT_FALSE(lines[0].contains(u'\n')) << "one line";

    delegate.store()->add(QStringLiteral("임시 저장"), TodoCategory::general, std::nullopt, std::nullopt, 30,
                          TodoOrigin::manual());
    EXPECT_EQ(titles(FileTodoRepository(expectedFile).load()), QStringList{QStringLiteral("임시 저장")});
}

TEST_F(AppDelegateTest, LaunchBuildsTheStoreThenRunsTheContinuationOnce)
{
    // Given a todo file, the launch loads it into the store, hands the store to the rest of the launch and keeps what it returns; a second call does nothing.
    const QString file = folder.path(QStringLiteral("todos.json"));
    writeFile(file, TodoDocumentCoding::encode({makeTodo(QStringLiteral("첫째")), makeTodo(QStringLiteral("둘째"))}));
    environment.set("ZEDAZUR_DATA_PATH", file);

    int continuations = 0;
    TodoStore *handedStore = nullptr;
    QObject *controller = nullptr;
    AppDelegate delegate([&](TodoStore &store) {
        ++continuations;
        handedStore = &store;
        EXPECT_EQ(titles(store.state().items), (QStringList{QStringLiteral("첫째"), QStringLiteral("둘째")}));
        auto made = std::make_unique<QObject>();
        controller = made.get();
        return made;
    });
    EXPECT_EQ(delegate.store(), nullptr);
    EXPECT_EQ(delegate.widgetController(), nullptr);

    delegate.applicationDidFinishLaunching();
    TodoStore *store = delegate.store();
    delegate.applicationDidFinishLaunching();

    EXPECT_EQ(continuations, 1);
    EXPECT_EQ(handedStore, store);
    EXPECT_EQ(delegate.store(), store);
    EXPECT_EQ(delegate.widgetController(), controller);
    EXPECT_EQ(store->repository().filePath(), file);
}

TEST_F(AppDelegateTest, ProgramWithoutDisplaySaysHowToRunIt)
{
    // Given no display at all, the program prints one line naming Xvfb and exits with status 1.
    QProcess program;
    QProcessEnvironment programEnvironment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        programEnvironment.remove(QString::fromLatin1(name));
    programEnvironment.insert(QStringLiteral("ZEDAZUR_DATA_PATH"), folder.path(QStringLiteral("todos.json")));
    program.setProcessEnvironment(programEnvironment);
    program.start(QStringLiteral(ZEDAZUR_APP_PATH), {});
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    EXPECT_EQ(program.readAllStandardError(),
              QByteArray("zedazur-app: no display found; run it under Xvfb, e.g. xvfb-run -a zedazur-app\n"));
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("todos.json"))));
}

} // namespace
