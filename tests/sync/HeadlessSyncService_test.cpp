// End to end with real processes: `zedazur serve` on one todo file and data
// folder, `zedazur peer` on another, talking TLS over 127.0.0.1. The DNS-SD
// case runs only inside tests/sync/run-in-private-network.sh.
#include "CalDAVTestServer.h"
#include "FileSecretStore.h"
#include "FileTodoRepository.h"
#include "LocalSyncPairingURI.h"
#include "LocalSyncPeerState.h"
#include "LocalSyncSecurity.h"
#include "LocalSyncTLSIdentityStore.h"
#include "LocalSyncTestClient.h"
#include "QrDecoding.h"
#include "TodoChangeJournal.h"
#include "TodoTestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <gtest/gtest.h>


#include <set>

#include <sys/stat.h>

namespace {

// Outcome of one tool run or of a stopped service. The exit code is -1 when the process did not
// end normally, for example when it was killed by a signal.
struct Result {
    int exitCode;
    QString out;
    QString err;
};

std::multiset<QString> contents(const QList<TodoItem> &items)
{
    std::multiset<QString> result;
    for (const TodoItem &item : items)
        result.insert(item.id.toString() + u' ' + item.title + (item.isCompleted ? QStringLiteral(" done") : QString()));
    return result;
}

// One machine's side: its own home, data and config folders and todo file.
struct Side {
    // Every path lies under the side's own name in the shared test folder, so the computer and the
    // laptop never touch each other's files.
    Side(const TestFolder &folder, const QString &name)
        : home(folder.path(name + QStringLiteral("/home"))),
          data(folder.path(name + QStringLiteral("/data"))),
          config(folder.path(name + QStringLiteral("/config"))),
          todoFile(folder.path(name + QStringLiteral("/todos.json")))
    {
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("ZEDAZUR_DATA_PATH"), todoFile);
        // Secrets go to the file store in `data`, never to a desktop keyring.
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        return environment;
    }

    // Returns a parentless QProcess that the caller owns and must delete, as run and Service do
    // with unique_ptr. It does not wait for the process to start. The tool's path comes from a
    // compile-time macro.
    QProcess *start(const QStringList &arguments) const
    {
        auto *process = new QProcess;
        process->setProcessEnvironment(environment());
        process->start(QStringLiteral(ZEDAZUR_CLI_PATH), arguments);
        return process;
    }

    // Runs the tool to its end with `input` on its standard input.
    Result run(const QStringList &arguments, const QByteArray &input = {}) const
    {
        std::unique_ptr<QProcess> process(start(arguments));
        process->write(input);
        // Closing standard input gives the tool end-of-file. A `peer pair` that reads its code
        // from standard input therefore gets at most `input` and does not wait for more.
        process->closeWriteChannel();
        // The boolean result is ignored. Whatever the process printed up to the wait is still
        // collected below.
        process->waitForFinished(60'000);
        return {process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1,
                QString::fromUtf8(process->readAllStandardOutput()), QString::fromUtf8(process->readAllStandardError())};
    }

    // Adds a todo with the tool and returns its id.
    QString add(const QString &title) const
    {
        // The tool prints the new id on standard output, and trimming drops the newline. EXPECT
        // rather than ASSERT records a failed add but still returns whatever was printed.
        const Result result = run({QStringLiteral("add"), title});
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        return result.out.trimmed();
    }

    // The desktop program's setting that starts its sync server.
    QVariant syncSetting() const
    {
        // Reads the desktop program's INI file in this side's config folder directly. A key that
        // was never written gives an invalid QVariant, which
        // ServeLeavesTheDesktopSettingAloneUnlessAsked relies on.
        return QSettings(config + QStringLiteral("/Razozori/Razozori.conf"), QSettings::IniFormat)
            .value(QStringLiteral("mobileSync.enabled"));
    }

    QString statePath() const { return data + QStringLiteral("/Razozori/sync-peer.json"); }
    // Tests read an empty result as "not paired", for example after refused pairings.
    std::optional<LocalSyncPeerState> peerState() const { return LocalSyncPeerState::load(statePath()); }
    QList<TodoItem> items() const { return FileTodoRepository(todoFile).load(); }

    QString home, data, config, todoFile;
};

// A running `zedazur serve --pair`, ended with SIGTERM.
class Service
{
public:
    // The default extra arguments bind to loopback only. Passing an empty list drops --bind, as
    // the DNS-SD test does. The constructor blocks on the first two lines serve prints, the
    // pairing code and then its expiry line, up to 30 seconds each.
    Service(const Side &side, quint16 port, QStringList extra = {QStringLiteral("--bind"), QStringLiteral("127.0.0.1")})
        : m_port(port),
          m_process(side.start(QStringList{QStringLiteral("serve"), QStringLiteral("--pair"), QStringLiteral("--port"),
                                           QString::number(port)}
                               + extra))
    {
        code = readLine();
        expiry = readLine();
    }
    // Only a service that was never stopped is still running here. It gets SIGKILL, so no test
    // leaves a process behind even after a failed ASSERT.
    ~Service()
    {
        if (m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished();
        }
    }

    // SIGTERM, then what the service printed and its exit code.
    Result stop()
    {
        // Unlike the destructor's kill, SIGTERM lets the service shut down itself and print its
        // summary, which tests then inspect.
        m_process->terminate();
        EXPECT_TRUE(m_process->waitForFinished(20'000));
        return {m_process->exitStatus() == QProcess::NormalExit ? m_process->exitCode() : -1,
                QString::fromUtf8(m_process->readAllStandardOutput()), QString::fromUtf8(m_process->readAllStandardError())};
    }

    // The host:port form that `peer pair` takes as its server argument.
    QString endpoint() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    quint16 port() const { return m_port; }

    QString code;
    QString expiry;

    // Polls in 100 ms steps until a whole line is buffered, 30 seconds pass, or the process exits.
    // On failure it records a test failure and returns an empty string, and the QR test's loop
    // treats that as the end of output. canReadLine guarantees a trailing newline, which
    // chopped(1) removes.
    QString readLine()
    {
        const QDeadlineTimer deadline(30'000);
        while (!m_process->canReadLine() && !deadline.hasExpired() && m_process->state() != QProcess::NotRunning)
            m_process->waitForReadyRead(100);
        if (!m_process->canReadLine()) {
            ADD_FAILURE() << "serve printed no line: " << m_process->readAllStandardError().toStdString();
            return {};
        }
        return QString::fromUtf8(m_process->readLine()).chopped(1);
    }

private:
    quint16 m_port;
    // Owns the process made by Side::start, so the QProcess is deleted with the Service.
    std::unique_ptr<QProcess> m_process;
};

// Each test gets a fresh folder with two sides.
class HeadlessSyncServiceTest : public testing::Test
{
protected:
    // The default device name shows up later in the service's "connected" line and in `peer
    // status`, and tests check it there.
    Result pair(const Side &side, const Service &service, const QString &code,
                const QString &name = QStringLiteral("리눅스 노트북"))
    {
        return side.run({QStringLiteral("peer"), QStringLiteral("pair"), service.endpoint(), code, QStringLiteral("--name"), name});
    }
    // Always returns a ten-digit code that differs from `code`: all ones if the code is all zeros,
    // otherwise all zeros.
    static QString wrongCode(const QString &code)
    {
        return code == QStringLiteral("0000000000") ? QStringLiteral("1111111111") : QStringLiteral("0000000000");
    }

    // Members are built in declaration order, so the folder exists before the two sides that take
    // paths from it.
    TestFolder folder;
    Side computer{folder, QStringLiteral("computer")};
    Side laptop{folder, QStringLiteral("laptop")};
};

TEST_F(HeadlessSyncServiceTest, PairingPinsTheServersCertificateAndBothFilesConverge)
{
    // A peer pairs with `serve`, stores the identity's pin, and two rounds of edits on both files converge.
    const QString renamed = computer.add(QStringLiteral("컴퓨터: 이름 바꿀 것"));
    const QString removed = computer.add(QStringLiteral("컴퓨터: 지울 것"));
    computer.add(QStringLiteral("컴퓨터: 그대로"));
    laptop.add(QStringLiteral("노트북: 처음부터"));
    // A fresh loopback port per test keeps services from different tests from colliding.
    Service service(computer, LocalSyncTestClient::unusedLoopbackPort());
    ASSERT_TRUE(LocalSyncSecurity::isValidPairingCode(service.code)) << service.code.toStdString();
    EXPECT_TRUE(service.expiry.startsWith(QStringLiteral("만료: "))) << service.expiry.toStdString();

    const Result paired = pair(laptop, service, service.code);
    ASSERT_EQ(paired.exitCode, 0) << paired.err.toStdString();
    const std::optional<LocalSyncPeerState> state = laptop.peerState();
    ASSERT_TRUE(state);
    // The service keeps its TLS identity in the computer's file store under data/Razozori/secrets.
    // The pin matches the peer's stored pin only if this loads the identity serve itself is using.
    FileSecretStore computerSecrets(computer.data + QStringLiteral("/Razozori/secrets"));
    const QByteArray identityPin = LocalSyncTLSIdentityStore(computerSecrets).loadOrCreate().certificatePin;
    EXPECT_EQ(state->certificatePin, identityPin);
    // A separate TLS connection reads the certificate the server actually presents. If the
    // connection fails, the pin is left empty, so the comparison fails instead of dereferencing
    // nothing.
    const QByteArray presented = [&] {
        const auto connection = LocalSyncTestClient::Connection::open(service.port());
        return connection ? LocalSyncSecurity::certificatePin(connection->peerCertificateDER()) : QByteArray();
    }();
    EXPECT_EQ(presented, identityPin);
    EXPECT_TRUE(paired.out.contains(LocalSyncSecurity::hexadecimalCertificatePin(identityPin))) << paired.out.toStdString();

    ASSERT_EQ(laptop.run({QStringLiteral("peer"), QStringLiteral("pull")}).exitCode, 0);
    ASSERT_EQ(laptop.run({QStringLiteral("peer"), QStringLiteral("push")}).exitCode, 0);
    EXPECT_EQ(contents(computer.items()), contents(laptop.items()));
    EXPECT_EQ(computer.items().size(), 4);

    // Edits on both sides while the service runs.
    ASSERT_EQ(computer.run({QStringLiteral("edit"), renamed, QStringLiteral("--title"), QStringLiteral("컴퓨터: 새 이름")}).exitCode, 0);
    ASSERT_EQ(computer.run({QStringLiteral("rm"), removed}).exitCode, 0);
    const QString laptopOnly = laptop.add(QStringLiteral("노트북: 새로 만든 것"));
    ASSERT_EQ(laptop.run({QStringLiteral("done"), laptopOnly}).exitCode, 0);
    const Result pushed = laptop.run({QStringLiteral("peer"), QStringLiteral("push")});
    ASSERT_EQ(pushed.exitCode, 0) << pushed.err.toStdString();
    EXPECT_TRUE(pushed.out.contains(QStringLiteral("2번 보냄"))) << pushed.out.toStdString();
    ASSERT_EQ(laptop.run({QStringLiteral("peer"), QStringLiteral("pull")}).exitCode, 0);

    EXPECT_EQ(contents(computer.items()), contents(laptop.items()));
    QStringList names = titles(computer.items());
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("노트북: 새로 만든 것"), QStringLiteral("노트북: 처음부터"),
                                  QStringLiteral("컴퓨터: 그대로"), QStringLiteral("컴퓨터: 새 이름")}));

    const Result stopped = service.stop();
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    EXPECT_TRUE(stopped.out.contains(QStringLiteral("연결됨: 리눅스 노트북"))) << stopped.out.toStdString();
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("동기화 서버를 멈췄어요."))) << stopped.err.toStdString();
    // The headless service has no desktop keyring in its environment, so it announces the
    // private-file fallback on standard error.
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("zedazur: 데스크톱 키링(Secret Service)이 응답하지 않아 서버 키와 연결 토큰을 비공개 파일에 보관해요: ")))
        << "said in Korean: " << stopped.err.toStdString();
    // No internal type name may leak into the messages the user sees.
    EXPECT_FALSE(stopped.err.contains(QStringLiteral("SecretStore"))) << stopped.err.toStdString();
}

// Returns the first item with that exact title, or null. The pointer points into the caller's
// list, so a caller that dereferences it keeps the list in a named variable, as `restored` does.
const TodoItem *findTitle(const QList<TodoItem> &items, const QString &title)
{
    const auto found = std::find_if(items.begin(), items.end(), [&](const TodoItem &item) { return item.title == title; });
    return found == items.end() ? nullptr : &*found;
}

TEST_F(HeadlessSyncServiceTest, ASyncTellsEachConflictWithTheLostValueAndUndoBringsItBack)
{
    // Both machines edit one title, and the computer deletes a todo the laptop edits. The laptop's `peer sync`
    // keeps the summary lines, says what changed where, names each conflict with the value that lost, and keeps
    // the values the laptop lost in the journal: `undo` brings back the laptop's deleted edit (under a new id, as
    // the sync deleted the old one for good) and leaves the title the laptop won with, and the next sync carries
    // the edit to the computer.
    const QString report = computer.add(QStringLiteral("보고서 쓰기"));
    const QString dishes = computer.add(QStringLiteral("설거지"));
    computer.add(QStringLiteral("장보기"));
    Service service(computer, LocalSyncTestClient::unusedLoopbackPort());
    ASSERT_EQ(pair(laptop, service, service.code).exitCode, 0);

    const Result first = laptop.run({QStringLiteral("peer"), QStringLiteral("sync")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // Empty lines are dropped so the summary lines can be checked by index: received, sent, then
    // the heading for local changes.
    const QStringList firstLines = first.out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(firstLines.size(), 6) << first.out.toStdString();
    EXPECT_TRUE(firstLines[0].startsWith(QStringLiteral("받았어요: 리비전 "))) << first.out.toStdString();
    EXPECT_TRUE(firstLines[1].startsWith(QStringLiteral("보냈어요: 리비전 "))) << first.out.toStdString();
    EXPECT_EQ(firstLines[2], QStringLiteral("이 컴퓨터에서 바뀐 것 3개:"));
    EXPECT_TRUE(first.out.contains(QStringLiteral("  + 추가  %1  보고서 쓰기").arg(report.left(8)))) << first.out.toStdString();
    // Standard output is a pipe here, so no ANSI escape sequences may appear.
    EXPECT_FALSE(first.out.contains(u'\x1b')) << "no colours on a pipe";
    const Result again = laptop.run({QStringLiteral("peer"), QStringLiteral("sync")});
    // A second sync with nothing new ends with the "nothing changed" line.
    EXPECT_TRUE(again.out.endsWith(QStringLiteral("바뀐 것이 없어요.\n"))) << again.out.toStdString();

    ASSERT_EQ(computer.run({QStringLiteral("edit"), report, QStringLiteral("--title"), QStringLiteral("보고서 초안")}).exitCode, 0);
    ASSERT_EQ(computer.run({QStringLiteral("rm"), dishes}).exitCode, 0);
    ASSERT_EQ(laptop.run({QStringLiteral("edit"), report, QStringLiteral("--title"), QStringLiteral("보고서 완성")}).exitCode, 0);
    ASSERT_EQ(laptop.run({QStringLiteral("edit"), dishes, QStringLiteral("--notes"), QStringLiteral("세제 사 오기")}).exitCode, 0);

    const Result synced = laptop.run({QStringLiteral("peer"), QStringLiteral("sync")});
    ASSERT_EQ(synced.exitCode, 0) << synced.err.toStdString();
    const QString out = synced.out;
    EXPECT_TRUE(out.startsWith(QStringLiteral("받았어요: 리비전 "))) << out.toStdString();
    for (const QString &line : {
             QStringLiteral("이 컴퓨터에서 바뀐 것 1개:"),
             QStringLiteral("  - 삭제  %1  설거지").arg(dishes.left(8)),
             QStringLiteral("서버에서 바뀐 것 1개:"),
             QStringLiteral("  ~ 고침  %1  보고서 완성 (제목)").arg(report.left(8)),
             QStringLiteral("충돌 2개:"),
             QStringLiteral("  ! 충돌  %1  보고서 완성: 서버에서 고친 값이 이 컴퓨터의 값에 밀렸어요").arg(report.left(8)),
             QStringLiteral("      제목 — 밀린 값: 보고서 초안, 남은 값: 보고서 완성"),
             QStringLiteral("  ! 충돌  %1  설거지: 이 컴퓨터의 변경이 서버의 삭제에 밀려 할 일이 없어졌어요").arg(dishes.left(8)),
             QStringLiteral("      메모 — 밀린 값: 세제 사 오기"),
             QStringLiteral("밀린 값은 변경 기록에 남겨 두었어요: 'zedazur undo'로 되살릴 수 있어요."),
         }) {
        // Each expected line must equal a whole output line, so indentation and spacing matter.
        EXPECT_TRUE(out.split(u'\n').contains(line)) << line.toStdString() << "\nin:\n" << out.toStdString();
    }
    EXPECT_EQ(contents(computer.items()), contents(laptop.items()));
    // The delete won on the laptop too, until the undo below.
    EXPECT_FALSE(findTitle(laptop.items(), QStringLiteral("설거지")));

    const Result undone = laptop.run({QStringLiteral("undo")});
    ASSERT_EQ(undone.exitCode, 0) << undone.err.toStdString();
    const QList<TodoItem> restored = laptop.items();
    const TodoItem *title = findTitle(restored, QStringLiteral("보고서 완성"));
    ASSERT_TRUE(title) << "the value this computer won with stays: " << undone.out.toStdString();
    // The tool prints ids in upper case without braces, so the QUuid is formatted the same way
    // before it is compared with the id `add` returned.
    EXPECT_EQ(title->id.toString(QUuid::WithoutBraces).toUpper(), report);
    const TodoItem *edit = findTitle(restored, QStringLiteral("설거지"));
    ASSERT_TRUE(edit) << undone.out.toStdString();
    EXPECT_EQ(edit->notes, QStringLiteral("세제 사 오기"));
    EXPECT_NE(edit->id.toString(QUuid::WithoutBraces).toUpper(), dishes);

    const Result spread = laptop.run({QStringLiteral("peer"), QStringLiteral("sync"), QStringLiteral("--json")});
    ASSERT_EQ(spread.exitCode, 0) << spread.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(spread.out.toUtf8()).object();
    EXPECT_EQ(json[QStringLiteral("changes")][QStringLiteral("server")].toArray().size(), 1) << spread.out.toStdString();
    EXPECT_TRUE(json[QStringLiteral("conflicts")].toArray().isEmpty()) << spread.out.toStdString();
    EXPECT_EQ(json[QStringLiteral("pushed")][QStringLiteral("attempts")], 1);
    EXPECT_EQ(contents(computer.items()), contents(laptop.items()));
    EXPECT_TRUE(findTitle(computer.items(), QStringLiteral("보고서 완성")));
    EXPECT_TRUE(findTitle(computer.items(), QStringLiteral("설거지")));
}

TEST_F(HeadlessSyncServiceTest, PeerStatusShowsTheServerItsPinAndTheLastSyncButNeverTheToken)
{
    // Not paired: a Korean message that points to `peer pair`, exit 1. Paired: the address, the stored pin, no
    // sync yet; after a sync its time and revision, which the state file keeps.
    const Result unpaired = laptop.run({QStringLiteral("peer"), QStringLiteral("status")});
    // Unpaired status is a runtime error with exit code 1, not a usage error with exit code 2, and
    // it prints nothing on standard output.
    EXPECT_EQ(unpaired.exitCode, 1);
    EXPECT_TRUE(unpaired.err.contains(QStringLiteral("아직 연결한 서버가 없어요"))) << unpaired.err.toStdString();
    EXPECT_TRUE(unpaired.out.isEmpty());

    computer.add(QStringLiteral("하나"));
    Service service(computer, LocalSyncTestClient::unusedLoopbackPort());
    ASSERT_EQ(pair(laptop, service, service.code).exitCode, 0);
    const LocalSyncPeerState state = *laptop.peerState();
    const Result paired = laptop.run({QStringLiteral("peer"), QStringLiteral("status")});
    ASSERT_EQ(paired.exitCode, 0) << paired.err.toStdString();
    // Status prints exactly these four lines before any sync: server, pin in hex, device name and
    // "no sync yet".
    EXPECT_EQ(paired.out.split(u'\n', Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("연결한 서버: %1").arg(service.endpoint()),
                           QStringLiteral("서버 인증서 핀: %1").arg(LocalSyncSecurity::hexadecimalCertificatePin(state.certificatePin)),
                           QStringLiteral("이 기기 이름: 리눅스 노트북"), QStringLiteral("마지막 동기화: 아직 없어요")}));

    const QDateTime before = QDateTime::currentDateTime();
    ASSERT_EQ(laptop.run({QStringLiteral("peer"), QStringLiteral("pull")}).exitCode, 0);
    const std::optional<LocalSyncPeerState> pulled = laptop.peerState();
    ASSERT_TRUE(pulled && pulled->lastSyncAt && pulled->lastDocument);
    // The comparison is at whole seconds, so the stored time may drop sub-second precision without
    // failing the check.
    EXPECT_GE(InstantClock::toDateTime(*pulled->lastSyncAt).toSecsSinceEpoch(), before.toSecsSinceEpoch());
    const Result synced = laptop.run({QStringLiteral("peer"), QStringLiteral("status")});
    ASSERT_EQ(synced.exitCode, 0);
    // Status shows the time to the minute, so the expected string uses the same format.
    const QString when = InstantClock::toDateTime(*pulled->lastSyncAt).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    EXPECT_TRUE(synced.out.contains(QStringLiteral("마지막 동기화: %1 (리비전 %2, 할 일 1개)").arg(when).arg(pulled->lastDocument->revision)))
        << synced.out.toStdString();
    EXPECT_TRUE(synced.out.contains(QStringLiteral("(서버 기기 ID %1)").arg(pulled->lastDocument->serverDeviceID)));
    // Checked both before and after the sync, since the status output grows after a sync.
    for (const Result &result : {paired, synced})
        EXPECT_FALSE(result.out.contains(state.token)) << "the token is never shown";
}

// The terminal's half blocks as a plain bitmap (PBM) the decoder reads:
// each character is two modules stacked, drawn ones light; 4 pixels a module.
QString writeTerminalQrCode(const QStringList &lines, const QString &path)
{
    // Each terminal character is one module wide and two modules tall. Each module becomes 4×4
    // pixels, so one text line gives eight pixel rows.
    constexpr int scale = 4;
    QStringList rows;
    for (const QString &line : lines) {
        QString upper, lower;
        for (const QChar c : line) {
            // The full block lights both halves, the upper half block only the top and the lower
            // half block only the bottom. Light is written as '0' because '1' is black in PBM. For
            // example, "█ ▀" gives upper "000011110000" and lower "000011111111".
            const bool upperLight = c == u'█' || c == u'▀', lowerLight = c == u'█' || c == u'▄';
            upper += QString(scale, upperLight ? u'0' : u'1');
            lower += QString(scale, lowerLight ? u'0' : u'1');
        }
        for (int i = 0; i < scale; ++i)
            rows << upper;
        for (int i = 0; i < scale; ++i)
            rows << lower;
    }
    QFile file(path);
    // An empty path makes the later decode fail instead of reading a stale file.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Plain PBM header with width and height. The width is taken from the first row, so all rows
    // are expected to be the same length.
    file.write(QStringLiteral("P1\n%1 %2\n").arg(rows.first().size()).arg(rows.size()).toLatin1());
    for (const QString &row : rows)
        file.write(row.toLatin1() + '\n');
    return path;
}

TEST_F(HeadlessSyncServiceTest, TheQrCodeUnderTheCodeCarriesEverythingAPeerNeeds)
{
    // Under the code and its expiry, `serve --pair` prints a QR code in half blocks and its text: the address, the
    // port, the identity's pin and the code. The printed QR code reads back to that text, and `peer pair` pairs
    // from it alone.
    Service service(computer, LocalSyncTestClient::unusedLoopbackPort());
    // After the code and expiry comes a line mentioning the QR code. The half-block rows follow
    // it, and then the pairing URI.
    ASSERT_TRUE(service.readLine().contains(QStringLiteral("QR")));
    QStringList qrLines;
    QString line;
    // Stops at the URI line, or at the empty string readLine returns on failure. If it stopped on
    // failure, the parse below gets that empty line.
    while (!(line = service.readLine()).isEmpty() && !line.startsWith(QStringLiteral("zedazur-pair:")))
        qrLines.append(line);
    ASSERT_GE(qrLines.size(), 10);
    const LocalSyncPairingURI uri = LocalSyncPairingURI::parse(line);
    EXPECT_EQ(uri.hosts, QStringList{QStringLiteral("127.0.0.1")});
    EXPECT_EQ(uri.port, service.port());
    EXPECT_EQ(uri.code, service.code);
    FileSecretStore computerSecrets(computer.data + QStringLiteral("/Razozori/secrets"));
    EXPECT_EQ(uri.certificatePin, LocalSyncTLSIdentityStore(computerSecrets).loadOrCreate().certificatePin);
    // A missing zbarimg counts as a failure rather than a skip, so the QR check cannot be silently
    // lost.
    if (QrDecoding::isAvailable()) {
        EXPECT_EQ(QrDecoding::decode(writeTerminalQrCode(qrLines, folder.path(QStringLiteral("terminal.pbm")))),
                  QStringList{line});
    } else {
        ADD_FAILURE() << "zbarimg is not installed (scripts/install-deps.sh test installs zbar-tools)";
    }

    // Only the URI is passed, with no endpoint or code, to show that it carries everything needed
    // for pairing.
    const Result paired = laptop.run({QStringLiteral("peer"), QStringLiteral("pair"), line});
    ASSERT_EQ(paired.exitCode, 0) << paired.err.toStdString();
    EXPECT_EQ(laptop.peerState()->certificatePin, uri.certificatePin);
}

TEST_F(HeadlessSyncServiceTest, AFIFOAtTheJournalNeitherHoldsAPushNorTheServiceStopping)
{
    // A FIFO where the service's change journal goes: a peer's push is saved
    // and answered (the journal's failure is one line), later requests are
    // served, and SIGTERM stops the service as usual.
    computer.add(QStringLiteral("컴퓨터: 처음"));
    const QString journal = TodoChangeJournal::pathFor(computer.todoFile);
    ASSERT_TRUE(QFile::remove(journal));
    ASSERT_EQ(::mkfifo(QFile::encodeName(journal).constData(), 0600), 0);
    Service service(computer, LocalSyncTestClient::unusedLoopbackPort());
    ASSERT_EQ(pair(laptop, service, service.code).exitCode, 0);
    laptop.add(QStringLiteral("노트북: 보낸 것"));
    const Result synced = laptop.run({QStringLiteral("peer"), QStringLiteral("sync")});
    EXPECT_EQ(synced.exitCode, 0) << synced.err.toStdString();
    EXPECT_EQ(laptop.run({QStringLiteral("peer"), QStringLiteral("pull")}).exitCode, 0);
    QStringList names = titles(computer.items());
    names.sort();
    // The laptop's push was saved on the computer even though the journal write failed.
    EXPECT_EQ(names, (QStringList{QStringLiteral("노트북: 보낸 것"), QStringLiteral("컴퓨터: 처음")}));
    const Result stopped = service.stop();
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    // The journal failure is reported once on standard error, while the exit code is still 0.
    EXPECT_TRUE(stopped.err.contains(QStringLiteral("not a regular file"))) << stopped.err.toStdString();
}

TEST_F(HeadlessSyncServiceTest, FiveWrongCodesBlockTheRightOne)
{
    // After five wrong codes the right one is refused too (for 60 seconds), and nothing is stored.
    Service service(computer, LocalSyncTestClient::unusedLoopbackPort());
    // Each wrong code is a runtime failure with exit code 1.
    for (int attempt = 1; attempt <= 5; ++attempt)
        EXPECT_EQ(pair(laptop, service, wrongCode(service.code)).exitCode, 1) << attempt;
    // The sixth attempt uses the right code and is still refused, so the block applies to the
    // whole service rather than to wrong codes alone.
    const Result right = pair(laptop, service, service.code);
    EXPECT_EQ(right.exitCode, 1);
    EXPECT_TRUE(right.err.startsWith(QStringLiteral("zedazur: "))) << right.err.toStdString();
    EXPECT_FALSE(laptop.peerState());
}

TEST_F(HeadlessSyncServiceTest, ATrailingSpaceInTheNameIsRefusedWithoutCountingAndACodeWorksOnce)
{
    // A name with a trailing space gets 401 but no failure is counted; a used code is refused.
    Service service(computer, LocalSyncTestClient::unusedLoopbackPort());
    // The name, not the code, is wrong here. The refusal mentions the space, and it must not count
    // toward the five-failure limit.
    const Result spaced = pair(laptop, service, service.code, QStringLiteral("리눅스 노트북 "));
    EXPECT_EQ(spaced.exitCode, 1);
    EXPECT_TRUE(spaced.err.contains(QStringLiteral("공백"))) << spaced.err.toStdString();
    // Four wrong codes plus the uncounted spaced name stay below the limit of five, so the right
    // code still pairs.
    for (int attempt = 1; attempt <= 4; ++attempt)
        EXPECT_EQ(pair(laptop, service, wrongCode(service.code)).exitCode, 1) << attempt;
    const Result right = pair(laptop, service, service.code);
    EXPECT_EQ(right.exitCode, 0) << "four counted failures, not five: " << right.err.toStdString();

    // A third side with its own folders reuses the consumed code and is refused, and nothing is
    // stored for it.
    const Side other(folder, QStringLiteral("other"));
    EXPECT_EQ(pair(other, service, service.code).exitCode, 1);
    EXPECT_FALSE(other.peerState());
}

TEST_F(HeadlessSyncServiceTest, ServeLeavesTheDesktopSettingAloneUnlessAsked)
{
    // `serve` runs its server for its own lifetime; only --enable-setting
    // switches the desktop program's sync on as well.
    {
        // Each service lives in its own block and is stopped there, so the setting is read only
        // after serve has exited.
        Service service(computer, LocalSyncTestClient::unusedLoopbackPort());
        ASSERT_TRUE(LocalSyncSecurity::isValidPairingCode(service.code));
        EXPECT_EQ(service.stop().exitCode, 0);
    }
    EXPECT_FALSE(computer.syncSetting().isValid()) << computer.syncSetting().toString().toStdString();
    {
        Service service(computer, LocalSyncTestClient::unusedLoopbackPort(),
                        {QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--enable-setting")});
        ASSERT_TRUE(LocalSyncSecurity::isValidPairingCode(service.code));
        EXPECT_EQ(service.stop().exitCode, 0);
    }
    EXPECT_EQ(computer.syncSetting(), QVariant(true));
}

TEST_F(HeadlessSyncServiceTest, PairingCodeIsReadFromStandardInput)
{
    // Without the code on the command line (where ps shows it), the peer
    // reads it from standard input.
    Service service(computer, LocalSyncTestClient::unusedLoopbackPort());
    // Five digits on standard input is a usage error with exit code 2, not a failed pairing.
    const Result wrong = laptop.run({QStringLiteral("peer"), QStringLiteral("pair"), service.endpoint()}, "12345\n");
    EXPECT_EQ(wrong.exitCode, 2) << "not ten digits";
    const Result paired = laptop.run({QStringLiteral("peer"), QStringLiteral("pair"), service.endpoint()},
                                     service.code.toLatin1() + "\n");
    ASSERT_EQ(paired.exitCode, 0) << paired.err.toStdString();
    // Standard input is a pipe, so no prompt for the ten-digit code is printed.
    EXPECT_FALSE(paired.err.contains(QStringLiteral("연결 코드(10자리)"))) << "no prompt when the input is not a terminal";
    EXPECT_TRUE(laptop.peerState());
}

TEST_F(HeadlessSyncServiceTest, WrongCommandLinesExitWithTwo)
{
    // Malformed servers, codes and ports are usage errors.
    const QList<QStringList> rows{
        {QStringLiteral("peer")},
        {QStringLiteral("peer"), QStringLiteral("sing")},
        {QStringLiteral("peer"), QStringLiteral("pair"), QStringLiteral("127.0.0.1:0"), QStringLiteral("0123456789")},
        {QStringLiteral("peer"), QStringLiteral("pair"), QStringLiteral("127.0.0.1:4567"), QStringLiteral("012345678")},
        {QStringLiteral("peer"), QStringLiteral("pull"), QStringLiteral("extra")},
        {QStringLiteral("peer"), QStringLiteral("sync"), QStringLiteral("extra")},
        {QStringLiteral("peer"), QStringLiteral("status"), QStringLiteral("--json")},
        {QStringLiteral("serve"), QStringLiteral("--port"), QStringLiteral("65536")},
    };
    for (const QStringList &arguments : rows) {
        const Result result = laptop.run(arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments.join(u' ').toStdString() << ": " << result.err.toStdString();
    }
    // A well-formed command that cannot run because nothing is paired exits with 1 and points to
    // `peer pair`.
    const Result unpaired = laptop.run({QStringLiteral("peer"), QStringLiteral("pull")});
    EXPECT_EQ(unpaired.exitCode, 1);
    EXPECT_TRUE(unpaired.err.contains(QStringLiteral("peer pair"))) << unpaired.err.toStdString();
}

TEST_F(HeadlessSyncServiceTest, ATodoFromThePhoneReachesACalendarServerAndOneFromAnotherAppReachesThePhone)
{
    // The computer serves the phone and syncs with Radicale, where another
    // app (python3-caldav) keeps the same list; the laptop plays the phone.
    // Nothing goes back and forth once all three agree.
    if (const std::optional<QString> why = RadicaleServer::unavailable())
        GTEST_SKIP() << why->toStdString();
    RadicaleServer radicale;
    radicale.start();
    OtherCalDAVApp app(radicale);
    const QString list = app.makeList(QStringLiteral("할 일"));
    // The tool reads the CalDAV password from standard input, newline included. --allow-http is
    // needed because the test server speaks plain HTTP.
    const QByteArray password = RadicaleServer::password.toUtf8() + '\n';
    ASSERT_EQ(computer.run({QStringLiteral("caldav"), QStringLiteral("add"), radicale.url(), QStringLiteral("--user"), RadicaleServer::user,
                            QStringLiteral("--allow-http")}, password).exitCode, 0);
    ASSERT_EQ(computer.run({QStringLiteral("caldav"), QStringLiteral("use"), list}).exitCode, 0);
    // Both helpers return the parsed JSON summary. A failed run is recorded, and the caller gets
    // an empty object.
    const auto caldavSync = [&] {
        const Result synced = computer.run({QStringLiteral("caldav"), QStringLiteral("sync"), QStringLiteral("--json")});
        EXPECT_EQ(synced.exitCode, 0) << synced.err.toStdString();
        return QJsonDocument::fromJson(synced.out.toUtf8()).object();
    };
    const auto phoneSync = [&] {
        const Result synced = laptop.run({QStringLiteral("peer"), QStringLiteral("sync"), QStringLiteral("--json")});
        EXPECT_EQ(synced.exitCode, 0) << synced.err.toStdString();
        return QJsonDocument::fromJson(synced.out.toUtf8()).object();
    };
    Service service(computer, LocalSyncTestClient::unusedLoopbackPort());
    ASSERT_EQ(pair(laptop, service, service.code).exitCode, 0);

    laptop.add(QStringLiteral("휴대폰에서 만든 일"));
    phoneSync();
    caldavSync();
    bool onServer = false;
    for (const QJsonValue &todo : app.todos(list))
        onServer |= todo.toObject().value(QStringLiteral("ical")).toString().contains(QStringLiteral("SUMMARY:휴대폰에서 만든 일"));
    EXPECT_TRUE(onServer);

    // A minimal VTODO with the CRLF line endings of iCalendar, written as the other app would
    // write it.
    app.add(list, "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//App//EN\r\nBEGIN:VTODO\r\nUID:from-other-app\r\n"
                  "SUMMARY:다른 앱에서 만든 일\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");
    // The reverse direction in the reverse order: Radicale to the computer, then the computer to
    // the phone.
    caldavSync();
    phoneSync();
    EXPECT_NE(findTitle(laptop.items(), QStringLiteral("다른 앱에서 만든 일")), nullptr);
    EXPECT_EQ(contents(computer.items()), contents(laptop.items()));

    // Once all three agree, a CalDAV sync needs a single request and brings no local changes.
    const QJsonObject quiet = caldavSync();
    EXPECT_EQ(quiet.value(QStringLiteral("requests")).toInt(), 1);
    EXPECT_TRUE(quiet.value(QStringLiteral("changes")).toObject().value(QStringLiteral("local")).toArray().isEmpty());
    const QJsonObject phoneQuiet = phoneSync();
    for (const char *side : {"local", "server"})
        EXPECT_TRUE(phoneQuiet.value(QStringLiteral("changes")).toObject().value(QLatin1String(side)).toArray().isEmpty()) << side;
    // A second quiet sync also stays at one request, so the previous sync left nothing to resend.
    EXPECT_EQ(caldavSync().value(QStringLiteral("requests")).toInt(), 1);
}

TEST_F(HeadlessSyncServiceTest, ServeIsAdvertisedWithADaemonUnderThePeersPin)
{
    // In a private network: `serve` on every interface is browsable with TXT id = the pin the peer stored.
    if (qEnvironmentVariable("ZEDAZUR_PRIVATE_NETWORK") != QStringLiteral("1"))
        GTEST_SKIP() << "runs inside run-in-private-network.sh";
    // An empty extra list drops --bind, so serve listens on every interface and is advertised.
    Service service(computer, LocalSyncTestClient::unusedLoopbackPort(), {});
    ASSERT_EQ(pair(laptop, service, service.code).exitCode, 0);
    const QString pin = LocalSyncSecurity::hexadecimalCertificatePin(laptop.peerState()->certificatePin);

    QString line;
    const QDeadlineTimer deadline(20'000);
    // Browsing repeats until the service shows up or 20 seconds pass, since advertising may lag
    // behind startup.
    while (line.isEmpty() && !deadline.hasExpired()) {
        QProcess browse;
        browse.start(QStringLiteral("avahi-browse"), {QStringLiteral("-rtp"), QStringLiteral("_zedazur._tcp")});
        ASSERT_TRUE(browse.waitForFinished(15'000));
        for (const QString &candidate : QString::fromUtf8(browse.readAllStandardOutput()).split(u'\n')) {
            const QStringList fields = candidate.split(u';');
            // In avahi-browse's parsable output, lines starting with '=' are resolved services.
            // Field 8 holds the port and field 9 the TXT record, so the line is matched by this
            // service's port.
            if (candidate.startsWith(u'=') && fields.size() >= 10 && fields[8] == QString::number(service.port()))
                line = candidate;
        }
    }
    ASSERT_FALSE(line.isEmpty()) << "not advertised";
    const QString txt = line.split(u';')[9];
    // The TXT id must equal the hex pin the laptop stored during pairing.
    EXPECT_TRUE(txt.contains(QStringLiteral("\"id=%1\"").arg(pin))) << txt.toStdString();
    EXPECT_TRUE(txt.contains(QStringLiteral("\"tls=1\""))) << txt.toStdString();
    EXPECT_TRUE(txt.contains(QStringLiteral("\"v=3\""))) << txt.toStdString();
    EXPECT_EQ(service.stop().exitCode, 0);
}

} // namespace
