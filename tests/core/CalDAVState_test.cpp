// The calendar-server sync's state file beside the todo file.
#include "CalDAVState.h"
#include "TodoTestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

CalDAVState everyField()
{
    CalDAVState state;
    state.account = {QStringLiteral("0d9c1e2a-account"), QStringLiteral("https://cal.example/dav/"), QStringLiteral("민지"), true,
                     QString(64, u'A')};
    state.list = CalDAVState::List{QStringLiteral("https://cal.example/dav/minji/tasks/"), QStringLiteral("제다주르")};
    state.syncToken = QStringLiteral("http://radicale.org/ns/sync/abc");
    state.collectionTag = QStringLiteral("\"42\"");
    state.usesSyncCollection = false;
    TodoItem exact = makeTodo(QChar(0xFEFF) + QStringLiteral("앞에 BOM이 있는 제목"), 790'000'100.987654);
    exact.extraFields.insert(QStringLiteral("icalUID"), QStringLiteral("lower-case-uid"));
    state.resources = {{QStringLiteral("/dav/minji/tasks/a%20b.ics"), QStringLiteral("\"etag-1\""), exact},
                       {QStringLiteral("/dav/minji/tasks/event.ics"), QStringLiteral("\"etag-2\""), std::nullopt}};
    state.lastSyncAt = 800'000'000.5;
    state.lastError = QStringLiteral("서버에 연결할 수 없어요");
    return state;
}

TEST(CalDAVStateTest, EveryFieldComesBackExactlyFromAPrivateFileBesideTheTodoFile)
{
    TestFolder folder;
    const QString path = CalDAVState::pathFor(folder.todoFile());
    EXPECT_EQ(path, folder.path(QStringLiteral(".todos.json.caldav.json")));
    EXPECT_EQ(CalDAVState::lockPathFor(folder.todoFile()), folder.path(QStringLiteral(".todos.json.caldav.lock")));
    EXPECT_EQ(CalDAVState::load(path), std::nullopt);
    const CalDAVState written = everyField();
    written.save(path);
    EXPECT_EQ(CalDAVState::load(path), written);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_FALSE(readFile(path).contains("password"));
}

TEST(CalDAVStateTest, ADamagedFileIsRefusedWithItsPathAndReason)
{
    TestFolder folder;
    const QString path = CalDAVState::pathFor(folder.todoFile());
    const QByteArray good = everyField().encoded();
    const std::pair<const char *, QByteArray> rows[] = {
        {"not JSON", "{"},
        {"another version", QByteArray(good).replace("\"version\": 1", "\"version\": 9")},
        {"no account", "{\"version\": 1}"},
        {"a member whose todo is missing", QByteArray(good).replace("\"todos\": \"[", "\"todos\": \"[]\", \"x\": \"[")},
    };
    for (const auto &[name, bytes] : rows) {
        writeFile(path, bytes);
        try {
            CalDAVState::load(path);
            ADD_FAILURE() << name;
        } catch (const CalDAVState::ReadError &error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QStringLiteral("캘린더 서버 정보 파일을 읽을 수 없어요 (%1)").arg(path)))
                << name << ": " << error.what();
        }
    }
}

TEST(CalDAVStateTest, ChoosingAListForgetsWhereTheLastOneWasReadUpTo)
{
    const CalDAVState before = everyField();
    CalDAVState state = before;
    state.resetList(CalDAVState::List{QStringLiteral("https://cal.example/dav/minji/other/"), QStringLiteral("다른 목록")});
    EXPECT_EQ(state.account, before.account);
    EXPECT_EQ(state.list->name, QStringLiteral("다른 목록"));
    EXPECT_TRUE(state.syncToken.isEmpty() && state.collectionTag.isEmpty() && state.resources.isEmpty());
    EXPECT_TRUE(state.usesSyncCollection);
    EXPECT_FALSE(state.lastSyncAt.has_value());
}

} // namespace
