// `zedazur caldav …` as a user runs it, against Radicale: the password
// comes from standard input and lives in the secret store only (the
// keyring, or the private files of the fallback), never anywhere else.
#include "CalDAVPassword.h"
#include "CalDAVState.h"
#include "CalDAVTestServer.h"
#include "LocalSyncTestClient.h"
#include "../sync/SecretStoreBackends.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Outcome of one run of the tool: its exit code, plus standard output and standard error decoded
// as UTF-8; the -1 default stays only if nothing overwrites it.
struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

class CommandLineCalDAVTest : public SecretBackendTest
{
protected:
    // The base setup may already have skipped or failed, so it returns before starting a server.
    // Each test gets its own Radicale instance, and the suite is skipped with the given reason
    // when Radicale cannot run.
    void SetUp() override
    {
        SecretBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (const std::optional<QString> why = RadicaleServer::unavailable())
            GTEST_SKIP() << why->toStdString();
        LocalSyncTestClient::ensureCoreApplication();
        server = std::make_unique<RadicaleServer>();
        server->start();
    }

    // Runs the real binary with the data file, HOME and both XDG folders inside the test folder,
    // so everything the tool writes, including the fallback's secret files, lands where
    // filesHolding can scan it.
    Ran zedazur(const QStringList &arguments, const QByteArray &input = {}) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZEDAZUR_DATA_PATH"), todoFile);
        environment.insert(QStringLiteral("HOME"), home.path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path(QStringLiteral("home/.local/share")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path(QStringLiteral("home/.config")));
        // Without a session bus address the tool cannot reach a keyring, so it has to use the file
        // fallback under test.
        if (GetParam() == SecretBackend::files)
            environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(ZEDAZUR_CLI_PATH), arguments);
        // Closing the write channel after the input gives the tool end-of-input right after the
        // password line instead of leaving it waiting. A timeout is only an EXPECT failure, so the
        // codes read afterwards still come back.
        process.write(input);
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(60'000)) << arguments.join(u' ').toStdString();
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    // The store the tool uses: the keyring, or its fallback's files.
    std::unique_ptr<SecretStore> toolsStore() const
    {
        // The directory must match where the tool puts its fallback under the XDG_DATA_HOME set in
        // zedazur.
        if (GetParam() == SecretBackend::files)
            return std::make_unique<FileSecretStore>(home.path(QStringLiteral("home/.local/share/Razozori/secrets")));
        return open();
    }

    // Every file under the test's folders that holds `secret`.
    QStringList filesHolding(const QByteArray &secret) const
    {
        QStringList found;
        for (QDirIterator it(home.path(QString()), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
            const QString path = it.next();
            if (readFile(path).contains(secret))
                found.append(path);
        }
        return found;
    }

    TestFolder home;
    QString todoFile = home.path(QStringLiteral("data/todos.json"));
    std::unique_ptr<RadicaleServer> server;
};

TEST_P(CommandLineCalDAVTest, AnAccountIsAddedUsedSyncedAndRemovedWithThePasswordOnlyInTheSecretStore)
{
    const QByteArray secret = RadicaleServer::password.toUtf8();
    const QStringList add{QStringLiteral("caldav"), QStringLiteral("add"), server->url(), QStringLiteral("--user"), RadicaleServer::user};

    // An http URL without --allow-http is refused with exit code 2, even with the right password.
    const Ran plain = zedazur(add, secret + '\n');
    EXPECT_EQ(plain.exitCode, 2) << "http without asking for it";
    // A wrong password gives exit code 1 and the expected message on standard error, and no state
    // file is written.
    const Ran wrong = zedazur(add + QStringList{QStringLiteral("--allow-http")}, "not-the-password\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("인증에 실패했어요"))) << wrong.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(CalDAVState::pathFor(todoFile))) << "nothing kept of a refused account";

    // With the right password the account is kept. The http warning goes to standard error, and
    // the password never appears on standard output.
    const Ran added = zedazur(add + QStringList{QStringLiteral("--allow-http")}, secret + '\n');
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    EXPECT_TRUE(added.err.contains(QStringLiteral("http 주소라"))) << "a warning: " << added.err.toStdString();
    EXPECT_FALSE(added.out.contains(RadicaleServer::password));
    const std::optional<CalDAVState> state = CalDAVState::load(CalDAVState::pathFor(todoFile));
    ASSERT_TRUE(state);
    // The password is read back through the same store the tool used, keyed by the account from
    // the saved state.
    EXPECT_EQ(CalDAVPassword::load(*toolsStore(), state->account), RadicaleServer::password);
    if (GetParam() == SecretBackend::secretService) {
        EXPECT_TRUE(filesHolding(secret).isEmpty()) << filesHolding(secret).join(u' ').toStdString();
        // The secret-tool check runs only when that program is installed. Its output must equal
        // the password bytes exactly, with no trailing newline from the input.
        if (!QStandardPaths::findExecutable(QStringLiteral("secret-tool")).isEmpty()) {
            QProcess lookup;
            lookup.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("service"),
                                                         QStringLiteral("app.zedazur.zedazur.caldav"), QStringLiteral("account"), state->account.id});
            ASSERT_TRUE(lookup.waitForFinished(30'000));
            EXPECT_EQ(lookup.readAllStandardOutput(), secret) << "another program sees it in the keyring";
        }
    } else {
        // In the file fallback, a file may hold the password only if it lies inside the secrets
        // directory.
        for (const QString &path : filesHolding(secret))
            EXPECT_TRUE(path.startsWith(home.path(QStringLiteral("home/.local/share/Razozori/secrets/")))) << path.toStdString();
    }

    const Ran created = zedazur({QStringLiteral("caldav"), QStringLiteral("use"), QStringLiteral("--create")});
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_TRUE(zedazur({QStringLiteral("caldav"), QStringLiteral("lists")}).out.contains(QStringLiteral("제다주르")));
    ASSERT_EQ(zedazur({QStringLiteral("add"), QStringLiteral("서버로 갈 일")}).exitCode, 0);
    const Ran synced = zedazur({QStringLiteral("caldav"), QStringLiteral("sync")});
    ASSERT_EQ(synced.exitCode, 0) << synced.err.toStdString();
    EXPECT_TRUE(synced.out.contains(QStringLiteral("서버로 갈 일"))) << synced.out.toStdString();
    const QJsonObject again = QJsonDocument::fromJson(zedazur({QStringLiteral("caldav"), QStringLiteral("sync"), QStringLiteral("--json")}).out.toUtf8()).object();
    EXPECT_EQ(again.value(QStringLiteral("requests")).toInt(), 1);
    EXPECT_EQ(again.value(QStringLiteral("serverTodoCount")).toInt(), 1);
    const Ran status = zedazur({QStringLiteral("caldav"), QStringLiteral("status")});
    // The status text names the store. For the file fallback it includes the secrets directory's
    // full path.
    const QString place = GetParam() == SecretBackend::files
                            ? QStringLiteral("비밀번호: 비공개 파일(%1)에 있어요").arg(home.path(QStringLiteral("home/.local/share/Razozori/secrets")))
                            : QStringLiteral("비밀번호: 데스크톱 키링(Secret Service)에 있어요");
    EXPECT_TRUE(status.out.contains(place)) << status.out.toStdString();
    EXPECT_TRUE(status.out.contains(QStringLiteral("마지막 동기화: 성공")));
    EXPECT_FALSE(status.out.contains(RadicaleServer::password));

    // Removal deletes the password from the store, the state file, and every file copy. After
    // that, status fails with exit code 1.
    ASSERT_EQ(zedazur({QStringLiteral("caldav"), QStringLiteral("remove")}).exitCode, 0);
    EXPECT_EQ(CalDAVPassword::load(*toolsStore(), state->account), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(CalDAVState::pathFor(todoFile)));
    EXPECT_TRUE(filesHolding(secret).isEmpty());
    EXPECT_EQ(zedazur({QStringLiteral("caldav"), QStringLiteral("status")}).exitCode, 1);
}

// One instance runs per reachable secret backend, each named by SecretStoreBackends::name.
INSTANTIATE_TEST_SUITE_P(Backends, CommandLineCalDAVTest, testing::ValuesIn(SecretStoreBackends::reachable()), SecretStoreBackends::name);

} // namespace
