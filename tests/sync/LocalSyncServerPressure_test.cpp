// The sync server under connection pressure, on 127.0.0.1 only: thousands of
// idle connections held by another process neither exhaust its descriptors
// nor keep a phone's sync from being answered.
#include "LocalSyncSecurity.h"
#include "LocalSyncServer.h"
#include "LocalSyncTestClient.h"
#include "MobileSyncCredentials.h"
#include "TestCertificates.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace {

using namespace LocalSyncTestClient;

const QString token = QStringLiteral("cHJlc3N1cmUgdGVzdCB0b2tlbiBmb3IgdGhlIHN5bmMgc2VydmVy");
constexpr int idleConnections = 5000;

LocalSyncTLSIdentity makeIdentity()
{
    TestCertificates::Key key = TestCertificates::generateECKey("P-256");
    const QByteArray certificate = TestCertificates::currentCertificate(key.get());
    return {std::shared_ptr<EVP_PKEY>(key.release(), EVP_PKEY_free), certificate,
            LocalSyncSecurity::certificatePin(certificate)};
}

void raiseSoftLimitToHard()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

// Another process that opens idle TCP connections to a port and later counts
// how many of them the server has closed. Only system calls run in it.
class IdleConnectionHolder
{
public:
    IdleConnectionHolder()
    {
        int toChild[2];
        int toParent[2];
        if (::pipe(toChild) != 0 || ::pipe(toParent) != 0)
            return;
        m_sockets.assign(idleConnections, -1);
        m_child = ::fork();
        if (m_child == 0) {
            ::close(toChild[1]);
            ::close(toParent[0]);
            runChild(toChild[0], toParent[1]);
        }
        ::close(toChild[0]);
        ::close(toParent[1]);
        m_out = toChild[1];
        m_in = toParent[0];
    }
    ~IdleConnectionHolder()
    {
        ::close(m_out);
        ::close(m_in);
        if (m_child > 0)
            ::waitpid(m_child, nullptr, 0);
    }

    bool started() const { return m_child > 0; }
    // How many connections were opened.
    int hold(quint16 port)
    {
        return ask(port);
    }
    // How many of them the server has closed by now.
    int closedByServer() { return ask(0); }

private:
    int ask(int request)
    {
        int answer = -1;
        if (::write(m_out, &request, sizeof request) != sizeof request
            || ::read(m_in, &answer, sizeof answer) != sizeof answer)
            return -1;
        return answer;
    }

    [[noreturn]] void runChild(int in, int out)
    {
        raiseSoftLimitToHard();
        int port = 0;
        if (::read(in, &port, sizeof port) != sizeof port)
            ::_exit(1);
        int opened = openAll(static_cast<quint16>(port));
        (void)::write(out, &opened, sizeof opened);
        int request = 0;
        while (::read(in, &request, sizeof request) == sizeof request) {
            int closed = countClosed();
            (void)::write(out, &closed, sizeof closed);
        }
        ::_exit(0);
    }

    int openAll(quint16 port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int opened = 0;
        for (int &fd : m_sockets) {
            fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (fd < 0)
                break;
            ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            pollfd entry{fd, POLLOUT, 0};
            // The server accepts at once; the kernel's queue holds the rest.
            if (::poll(&entry, 1, 2000) == 1 && !(entry.revents & (POLLERR | POLLHUP)))
                ++opened;
        }
        return opened;
    }

    int countClosed()
    {
        int closed = 0;
        for (const int fd : m_sockets) {
            pollfd entry{fd, POLLIN | POLLRDHUP, 0};
            if (fd >= 0 && ::poll(&entry, 1, 0) == 1)
                ++closed;
        }
        return closed;
    }

    std::vector<int> m_sockets;
    pid_t m_child = -1;
    int m_out = -1;
    int m_in = -1;
};

TEST(LocalSyncServerPressureTest, SyncIsAnsweredWhileThousandsOfIdleConnectionsAreHeld)
{
    // With the usual soft limit of 1024 open files, 5,000 idle connections
    // from another process: the server raises its limit, drops the oldest
    // idle connections beyond its cap, and a phone's sync is answered long
    // before any idle connection would time out.
    ensureCoreApplication();
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &original), 0);
    if (original.rlim_max < 2 * idleConnections)
        GTEST_SKIP() << "the hard limit on open files is " << original.rlim_max;
    rlimit usual = original;
    usual.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &usual), 0);

    IdleConnectionHolder holder;
    ASSERT_TRUE(holder.started());
    TestFolder folder;
    const auto identity = makeIdentity();
    auto credentials = std::make_shared<MobileSyncCredentials>(token, identity.certificatePin);
    LocalSyncServerOptions options;
    options.bindAddress = QStringLiteral("127.0.0.1");
    options.port = 0;
    // Idle connections would be dropped only after a minute.
    options.handshakeTimeout = std::chrono::seconds(60);
    options.requestTimeout = std::chrono::seconds(60);
    LocalSyncServer server(folder.path(QStringLiteral("todos.json")), credentials, identity, {}, {}, options);
    server.start();
    ASSERT_TRUE(server.isListening());
    rlimit raised{};
    ::getrlimit(RLIMIT_NOFILE, &raised);
    EXPECT_EQ(raised.rlim_cur, raised.rlim_max);

    EXPECT_EQ(holder.hold(server.listeningPort()), idleConnections);
    const auto started = std::chrono::steady_clock::now();
    const std::optional<Reply> reply = whileServing([&] { return getTodos(server.listeningPort(), token); });
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(reply);
    EXPECT_EQ(statusOf(reply), 200);
    EXPECT_LT(waited, std::chrono::seconds(10)) << "the sync waited for idle connections to time out";

    const int closed = holder.closedByServer();
    EXPECT_GE(closed, idleConnections - options.maximumUnauthenticatedConnections)
        << "the server holds at most its cap of unauthenticated connections";
    EXPECT_LT(closed, idleConnections) << "the newest idle connections are still held";
    ::setrlimit(RLIMIT_NOFILE, &original);
}

} // namespace
