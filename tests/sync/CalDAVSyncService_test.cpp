// The calendar-server sync as the desktop program runs it, against
// Radicale: the settings block's steps, and syncs at start, after a change
// here, every period and on demand, all off the calling thread.
#include "CalDAVPassword.h"
#include "CalDAVSyncService.h"
#include "CalDAVTestServer.h"
#include "FileSecretStore.h"
#include "FileTodoRepository.h"
#include "LocalSyncTestClient.h"
#include "TodoTestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Runs the event loop until `done` holds; false after `timeout`.
bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout = 20s)
{
    const QDeadlineTimer deadline(timeout);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

class CalDAVSyncServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::optional<QString> why = RadicaleServer::unavailable())
            GTEST_SKIP() << why->toStdString();
        LocalSyncTestClient::ensureCoreApplication();
        server = std::make_unique<RadicaleServer>(transport());
        server->start();
        other = std::make_unique<OtherCalDAVApp>(*server);
        list = other->makeList(QStringLiteral("할 일"));
        QDir().mkpath(QFileInfo(todoFile).path());
    }

    virtual RadicaleServer::Transport transport() const { return RadicaleServer::Transport::http; }

    std::unique_ptr<CalDAVSyncService> service(std::chrono::milliseconds afterChange = 100ms, std::chrono::milliseconds period = 10min)
    {
        CalDAVSyncServiceOptions options;
        options.secretStore = &secrets;
        options.afterLocalChange = afterChange;
        options.period = period;
        options.sync.diagnostics = [](const QString &) {};
        auto made = std::make_unique<CalDAVSyncService>(todoFile, options);
        QObject::connect(made.get(), &CalDAVSyncService::changed, [this, raw = made.get()] {
            steps += raw->status().working && !working;
            working = raw->status().working;
        });
        EXPECT_TRUE(waitFor([&] { return made->status().loaded && !made->status().working; }));
        return made;
    }

    // The service connected to the list, its first sync done.
    std::unique_ptr<CalDAVSyncService> connectedService(std::chrono::milliseconds afterChange = 100ms,
                                                        std::chrono::milliseconds period = 10min)
    {
        auto made = service(afterChange, period);
        made->connectAccount(server->url(), RadicaleServer::user, RadicaleServer::password, true);
        EXPECT_TRUE(waitFor([&] { return made->status().account && !made->status().working; }));
        made->chooseList({list, QStringLiteral("할 일")});
        EXPECT_TRUE(waitFor([&] { return made->status().lastSyncAt && !made->status().working; }));
        return made;
    }

    QStringList titlesThere()
    {
        QStringList found;
        for (const QJsonValue &todo : other->todos(list)) {
            const QString ical = todo.toObject().value(QStringLiteral("ical")).toString();
            found.append(ical.section(QStringLiteral("SUMMARY:"), 1).section(u'\n', 0, 0).trimmed());
        }
        found.sort();
        return found;
    }

    void addHere(const QString &title)
    {
        TodoItem item = makeTodo(title, InstantClock::now());
        item.id = QUuid::createUuid();
        FileTodoRepository(todoFile).update([&](TodoState &state) { state.insert(item); });
    }

    TestFolder folder;
    QString todoFile = folder.path(QStringLiteral("data/todos.json"));
    FileSecretStore secrets{folder.path(QStringLiteral("secrets"))};
    std::unique_ptr<RadicaleServer> server;
    std::unique_ptr<OtherCalDAVApp> other;
    QString list;
    int steps = 0; // steps the service started
    bool working = false;
};

TEST_F(CalDAVSyncServiceTest, ConnectingFindsTheListsAndChoosingOneSyncsIt)
{
    addHere(QStringLiteral("여기서 만든 일"));
    auto running = service();
    EXPECT_FALSE(running->status().account);
    running->connectAccount(server->url(), RadicaleServer::user, RadicaleServer::password, true);
    ASSERT_TRUE(waitFor([&] { return running->status().account && !running->status().working; }));
    const CalDAVSyncService::Status &status = running->status();
    EXPECT_EQ(status.account->user, RadicaleServer::user);
    EXPECT_TRUE(status.setupError.isEmpty());
    ASSERT_EQ(status.lists.size(), 1);
    EXPECT_EQ(status.lists.first().url, list);
    EXPECT_EQ(CalDAVPassword::load(secrets, *status.account), RadicaleServer::password);

    running->chooseList(status.lists.first());
    ASSERT_TRUE(waitFor([&] { return running->status().lastSyncAt.has_value() && !running->status().working; }));
    EXPECT_EQ(titlesThere(), QStringList{QStringLiteral("여기서 만든 일")});
    EXPECT_TRUE(running->status().lastError.isEmpty());

    // A later start reads the account and syncs at once.
    other->add(list, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//O//A//EN\r\nBEGIN:VTODO\r\nUID:x@other\r\nSUMMARY:다른 앱의 일\r\n"
                     "END:VTODO\r\nEND:VCALENDAR\r\n");
    running.reset();
    auto restarted = service();
    EXPECT_EQ(restarted->status().list->url, list);
    ASSERT_TRUE(waitFor([&] { return FileTodoRepository(todoFile).load().size() == 2; }));
}

TEST_F(CalDAVSyncServiceTest, AChangeHereIsSyncedShortlyAfterButNotTheListTheLastSyncLeft)
{
    auto running = connectedService();
    const int before = steps;
    running->noteLocalTodos(FileTodoRepository(todoFile).load());
    QCoreApplication::processEvents();
    ASSERT_FALSE(waitFor([&] { return steps > before; }, 500ms)) << "the list the last sync left is no change";

    addHere(QStringLiteral("방금 만든 일"));
    running->noteLocalTodos(FileTodoRepository(todoFile).load());
    ASSERT_TRUE(waitFor([&] { return titlesThere().contains(QStringLiteral("방금 만든 일")); }));
}

TEST_F(CalDAVSyncServiceTest, TheListIsSyncedEveryPeriodAndOnDemand)
{
    auto periodic = connectedService(100ms, 300ms);
    other->add(list, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//O//A//EN\r\nBEGIN:VTODO\r\nUID:p@other\r\nSUMMARY:주기 동기화\r\n"
                     "END:VTODO\r\nEND:VCALENDAR\r\n");
    EXPECT_TRUE(waitFor([&] { return !FileTodoRepository(todoFile).load().isEmpty(); }));
    periodic.reset();

    auto onDemand = service(100ms, 10min);
    other->remove(list, QStringLiteral("p@other"));
    onDemand->syncNow();
    EXPECT_TRUE(waitFor([&] { return FileTodoRepository(todoFile).load().isEmpty(); }));
}

TEST_F(CalDAVSyncServiceTest, AWrongPasswordIsSaidAndNothingIsKept)
{
    auto running = service();
    running->connectAccount(server->url(), RadicaleServer::user, QStringLiteral("wrong"), true);
    ASSERT_TRUE(waitFor([&] { return !running->status().setupError.isEmpty(); }));
    EXPECT_EQ(running->status().setupError, QStringLiteral("인증에 실패했어요"));
    EXPECT_FALSE(running->status().account);
    EXPECT_FALSE(QFileInfo::exists(CalDAVState::pathFor(todoFile)));
}

TEST_F(CalDAVSyncServiceTest, DisconnectingForgetsThePasswordAndTheStateButKeepsTheTodos)
{
    addHere(QStringLiteral("남을 일"));
    auto running = connectedService();
    const CalDAVState::Account account = *running->status().account;
    running->disconnectAccount();
    ASSERT_TRUE(waitFor([&] { return !running->status().account && !running->status().working; }));
    EXPECT_EQ(CalDAVPassword::load(secrets, account), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(CalDAVState::pathFor(todoFile)));
    EXPECT_EQ(titles(FileTodoRepository(todoFile).load()), QStringList{QStringLiteral("남을 일")});
    EXPECT_EQ(titlesThere(), QStringList{QStringLiteral("남을 일")});
}

class CalDAVSyncServiceTlsTest : public CalDAVSyncServiceTest
{
protected:
    RadicaleServer::Transport transport() const override { return RadicaleServer::Transport::tls; }
};

TEST_F(CalDAVSyncServiceTlsTest, AnUntrustedCertificateIsShownAndConnectingTrustingItWorks)
{
    auto running = service();
    running->connectAccount(server->url(), RadicaleServer::user, RadicaleServer::password, false);
    ASSERT_TRUE(waitFor([&] { return !running->status().refusedCertificate.isEmpty(); }));
    EXPECT_EQ(running->status().refusedCertificate, server->certificateFingerprint());
    EXPECT_EQ(running->status().setupError, QStringLiteral("서버 인증서를 믿을 수 없어요"));
    running->connectAccount(server->url(), RadicaleServer::user, RadicaleServer::password, false, running->status().refusedCertificate);
    ASSERT_TRUE(waitFor([&] { return running->status().account.has_value(); })) << running->status().setupError.toStdString();
    EXPECT_TRUE(running->status().refusedCertificate.isEmpty());
    EXPECT_EQ(running->status().account->trustedCertificate, server->certificateFingerprint());
}

} // namespace
