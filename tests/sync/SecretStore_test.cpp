#include "DiagnosticLines.h"
#include "FaultyFileSystem.h"
#include "SecretStoreBackends.h"
#include "SecretStoreFactory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString testService = QStringLiteral("app.zedazur.test");
const QByteArray binaryValue("\x00\x01\xfe\xff secret\n", 12);

SecretItemAttributes password(const QString &account)
{
    return {.itemClass = SecretItemKind::genericPassword, .service = testService, .account = account};
}

SecretItemAttributes taggedKey(const QByteArray &tag, const QString &label = {})
{
    return {.itemClass = SecretItemKind::key, .label = label, .applicationTag = tag};
}

SecretItemAttributes labelled(SecretItemKind kind, const QString &label)
{
    return {.itemClass = kind, .label = label};
}

QByteArray valueOf(SecretStore &store, const SecretItemAttributes &query)
{
    const SecretStore::ReadResult read = store.copyMatching(query);
    EXPECT_EQ(read.status, SecretStatus::success);
    return read.value;
}

mode_t modeOf(const QString &path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
    return status.st_mode & 07777;
}

} // namespace

using SecretStoreTest = SecretBackendTest;

TEST_P(SecretStoreTest, ValuesReadBackByteForByteAlsoThroughANewStoreObject)
{
    // Given values of every shape, each added under its own account, both the
    // store that added them and a fresh one read the exact bytes back.
    const struct {
        const char *name;
        QByteArray value;
    } rows[] = {
        {"empty", QByteArray()},
        {"binary with NUL bytes", binaryValue},
        {"Korean UTF-8", QStringLiteral("연결 토큰").toUtf8()},
        {"64 KiB", QByteArray(65536, 'x')},
    };
    for (const auto &row : rows)
        ASSERT_EQ(m_store->add(password(QString::fromLatin1(row.name)), row.value), SecretStatus::success) << row.name;
    const std::unique_ptr<SecretStore> reopened = open();
    for (const auto &row : rows) {
        EXPECT_EQ(valueOf(*m_store, password(QString::fromLatin1(row.name))), row.value) << row.name;
        EXPECT_EQ(valueOf(*reopened, password(QString::fromLatin1(row.name))), row.value) << row.name;
    }
}

TEST_P(SecretStoreTest, AddingAnExistingItemIsADuplicateAndKeepsTheFirstValue)
{
    // Given an item, adding it again answers duplicate, also from another store object.
    ASSERT_EQ(m_store->add(password("a"), "first"), SecretStatus::success);
    EXPECT_EQ(m_store->add(password("a"), "second"), SecretStatus::duplicateItem);
    EXPECT_EQ(open()->add(password("a"), "third"), SecretStatus::duplicateItem);
    EXPECT_EQ(valueOf(*m_store, password("a")), "first");
}

TEST_P(SecretStoreTest, EveryOperationOnAMissingItemAnswersNotFound)
{
    // Given an item under another account only, the missing one is not found by any operation.
    ASSERT_EQ(m_store->add(password("present"), "x"), SecretStatus::success);
    const SecretStore::ReadResult read = m_store->copyMatching(password("absent"));
    EXPECT_EQ(read.status, SecretStatus::itemNotFound);
    EXPECT_TRUE(read.value.isEmpty());
    EXPECT_EQ(m_store->update(password("absent"), "y"), SecretStatus::itemNotFound);
    EXPECT_EQ(m_store->remove(password("absent")), SecretStatus::itemNotFound);
    EXPECT_EQ(valueOf(*m_store, password("present")), "x");
}

TEST_P(SecretStoreTest, UpdateReplacesOnlyTheMatchingItemsValue)
{
    // Given two accounts of one service, updating one leaves the other alone.
    ASSERT_EQ(m_store->add(password("a"), "a1"), SecretStatus::success);
    ASSERT_EQ(m_store->add(password("b"), "b1"), SecretStatus::success);
    EXPECT_EQ(m_store->update(password("a"), binaryValue), SecretStatus::success);
    EXPECT_EQ(valueOf(*open(), password("a")), binaryValue);
    EXPECT_EQ(valueOf(*m_store, password("b")), "b1");
}

TEST_P(SecretStoreTest, DeleteRemovesEveryMatchingItemOfItsClassOnly)
{
    // Given a certificate and a key with one label, deleting certificates by
    // that label removes the certificate and keeps the key.
    const QString label = QStringLiteral("Shared Label");
    ASSERT_EQ(m_store->add(labelled(SecretItemKind::certificate, label), "cert"), SecretStatus::success);
    ASSERT_EQ(m_store->add(taggedKey("tag", label), "key"), SecretStatus::success);
    EXPECT_EQ(m_store->remove(labelled(SecretItemKind::certificate, label)), SecretStatus::success);
    EXPECT_EQ(open()->copyMatching(labelled(SecretItemKind::certificate, label)).status, SecretStatus::itemNotFound);
    EXPECT_EQ(valueOf(*m_store, labelled(SecretItemKind::key, label)), "key");
    EXPECT_EQ(m_store->remove(labelled(SecretItemKind::certificate, label)), SecretStatus::itemNotFound);
    // A removed item can be added afresh.
    EXPECT_EQ(m_store->add(labelled(SecretItemKind::certificate, label), "cert 2"), SecretStatus::success);
}

TEST_P(SecretStoreTest, AQueryMatchesOnEveryAttributeItNamesAndOnNothingElse)
{
    // Given a key added with a tag and a label, queries naming part of its
    // attributes find it; a different value or class does not.
    ASSERT_EQ(m_store->add(taggedKey("tag-1", QStringLiteral("Key Label")), "secret key"), SecretStatus::success);
    const struct {
        const char *name;
        SecretItemAttributes query;
        bool found;
    } rows[] = {
        {"tag alone", taggedKey("tag-1"), true},
        {"tag and label", taggedKey("tag-1", QStringLiteral("Key Label")), true},
        {"label alone", labelled(SecretItemKind::key, QStringLiteral("Key Label")), true},
        {"other tag", taggedKey("tag-2"), false},
        {"tag with other label", taggedKey("tag-1", QStringLiteral("Other")), false},
        {"other class, same label", labelled(SecretItemKind::certificate, QStringLiteral("Key Label")), false},
    };
    for (const auto &row : rows) {
        const SecretStore::ReadResult read = m_store->copyMatching(row.query);
        EXPECT_EQ(read.status, row.found ? SecretStatus::success : SecretStatus::itemNotFound) << row.name;
        EXPECT_EQ(read.value, row.found ? QByteArray("secret key") : QByteArray()) << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, SecretStoreTest, testing::ValuesIn(SecretStoreBackends::reachable()),
                         SecretStoreBackends::name);

// The file store's own promises.
class FileSecretStoreTest : public testing::Test
{
protected:
    QString folder() const { return m_root.path(QStringLiteral("data/Razozori/secrets")); }
    QStringList entries() const { return QDir(folder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }

    TestFolder m_root;
    FileSecretStore m_store{folder()};
};

TEST_F(FileSecretStoreTest, FolderIsPrivateAndItemFilesAreOwnerOnly)
{
    // Given no folder yet, the first add creates it 0700 with 0600 files, under any umask.
    const mode_t previous = ::umask(0);
    const std::int32_t status = m_store.add(password("a"), "x");
    ::umask(previous);
    ASSERT_EQ(status, SecretStatus::success);
    EXPECT_EQ(modeOf(folder()), 0700u);
    for (const QString &name : entries())
        EXPECT_EQ(modeOf(folder() + QLatin1Char('/') + name), 0600u) << name.toStdString();
    ASSERT_EQ(m_store.update(password("a"), "y"), SecretStatus::success);
    for (const QString &name : entries())
        EXPECT_EQ(modeOf(folder() + QLatin1Char('/') + name), 0600u) << name.toStdString();
}

TEST_F(FileSecretStoreTest, AnExistingOpenFolderIsNarrowedToOwnerOnly)
{
    // Given a folder someone made 0755, the next write narrows it to 0700.
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    ASSERT_EQ(m_store.add(password("a"), "x"), SecretStatus::success);
    EXPECT_EQ(modeOf(folder()), 0700u);
}

TEST_F(FileSecretStoreTest, FileNamesAreDigestsThatNoAttributeTextCanSteer)
{
    // Given attributes that look like paths, the only item file is a
    // 64-digit digest inside the folder, and nothing appears elsewhere.
    const SecretItemAttributes hostile{.itemClass = SecretItemKind::genericPassword,
                                       .service = QStringLiteral("../../escape"),
                                       .account = QStringLiteral("/etc/passwd")};
    ASSERT_EQ(m_store.add(hostile, "x"), SecretStatus::success);
    QStringList items = entries();
    items.removeAll(QStringLiteral(".lock"));
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[0-9a-f]{64}\\z")).match(items.first()).hasMatch()) << items.first().toStdString();
    EXPECT_EQ(QDir(m_root.path(QStringLiteral("data/Razozori"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("secrets")});
    EXPECT_EQ(valueOf(m_store, hostile), "x");
}

TEST_F(FileSecretStoreTest, AFolderThatIsALinkIsRefused)
{
    // Given the secrets folder replaced by a link to another folder, writes fail and nothing lands there.
    const QString elsewhere = m_root.path(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(folder()).absolutePath()));
    ASSERT_TRUE(QFile::link(elsewhere, folder()));
    EXPECT_EQ(m_store.add(password("a"), "x"), SecretStatus::ioError);
    EXPECT_TRUE(QDir(elsewhere).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

TEST_F(FileSecretStoreTest, AnUnreadableItemFileIsIgnoredAndReplacedByTheNextAdd)
{
    // Given an item whose file was damaged, it reads as missing and can be added again.
    ASSERT_EQ(m_store.add(password("a"), "x"), SecretStatus::success);
    QStringList items = entries();
    items.removeAll(QStringLiteral(".lock"));
    ASSERT_EQ(items.size(), 1);
    writeFile(folder() + QLatin1Char('/') + items.first(), "{not json");
    EXPECT_EQ(m_store.copyMatching(password("a")).status, SecretStatus::itemNotFound);
    EXPECT_EQ(m_store.update(password("a"), "y"), SecretStatus::itemNotFound);
    EXPECT_EQ(m_store.add(password("a"), "z"), SecretStatus::success);
    EXPECT_EQ(valueOf(m_store, password("a")), "z");
}

TEST_F(FileSecretStoreTest, AnItemFileThatCannotBeReadFailsTheAddInsteadOfBeingOverwritten)
{
    // Given an item's file that reading fails on (here: a folder in its
    // place), adding that item answers ioError rather than taking it for missing.
    ASSERT_EQ(m_store.add(password("a"), "x"), SecretStatus::success);
    QStringList items = entries();
    items.removeAll(QStringLiteral(".lock"));
    ASSERT_EQ(items.size(), 1);
    const QString itemFile = folder() + QLatin1Char('/') + items.first();
    ASSERT_TRUE(QFile::remove(itemFile));
    ASSERT_TRUE(QDir().mkdir(itemFile));
    EXPECT_EQ(m_store.add(password("a"), "y"), SecretStatus::ioError);
    EXPECT_TRUE(QFileInfo(itemFile).isDir());
}

TEST_F(FileSecretStoreTest, EveryStepGoesThroughItsFileSystemAndAFailedOneIsAnIoError)
{
    // Given the store on a file system that fails one step at a time, each operation that meets the failure answers ioError and changes nothing.
    using Operation = FaultyFileSystem::Operation;
    FaultyFileSystem files;
    FileSecretStore store(folder(), files);
    ASSERT_EQ(store.add(password("a"), "x"), SecretStatus::success);
    ASSERT_EQ(valueOf(store, password("a")), "x");
    ASSERT_EQ(store.remove(password("a")), SecretStatus::success);
    for (const Operation step : {Operation::createPrivateFolder, Operation::lockExclusively, Operation::read,
                                 Operation::listFolder, Operation::rename, Operation::remove, Operation::syncFolder})
        EXPECT_GT(files.count(step), 0) << name(step);
    ASSERT_EQ(store.add(password("a"), "x"), SecretStatus::success);

    const struct {
        Operation step;
        std::function<std::int32_t()> operation;
    } rows[] = {
        {Operation::createPrivateFolder, [&] { return store.add(password("b"), "y"); }},
        {Operation::lockExclusively, [&] { return store.update(password("a"), "y"); }},
        {Operation::read, [&] { return store.copyMatching(password("a")).status; }},
        {Operation::rename, [&] { return store.update(password("a"), "y"); }},
        {Operation::remove, [&] { return store.remove(password("a")); }},
    };
    for (const auto &row : rows) {
        files.setFault(FaultyFileSystem::failingAt(row.step));
        EXPECT_EQ(row.operation(), SecretStatus::ioError) << name(row.step);
    }
    files.setFault({});
    EXPECT_EQ(valueOf(store, password("a")), "x");
    EXPECT_EQ(store.copyMatching(password("b")).status, SecretStatus::itemNotFound);
}

TEST(FileSecretStoreFolderTest, TheDefaultFolderFollowsAnAbsoluteXdgDataHomeOnly)
{
    // The folder lies under $XDG_DATA_HOME when that is absolute, else under ~/.local/share.
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("HOME", "/home/someone");
    const struct {
        const char *name;
        const char *dataHome; // null: unset
        QString expected;
    } rows[] = {
        {"absolute", "/data/home", QStringLiteral("/data/home/Razozori/secrets")},
        {"unset", nullptr, QStringLiteral("/home/someone/.local/share/Razozori/secrets")},
        {"relative", "relative/data", QStringLiteral("/home/someone/.local/share/Razozori/secrets")},
    };
    for (const auto &row : rows) {
        if (row.dataHome)
            qputenv("XDG_DATA_HOME", row.dataHome);
        else
            qunsetenv("XDG_DATA_HOME");
        EXPECT_EQ(FileSecretStore::defaultFolder(), row.expected) << row.name;
    }
    qputenv("HOME", savedHome);
    qputenv("XDG_DATA_HOME", savedDataHome);
}

// Choosing the backend.
namespace {

// A process that has once reached a session bus keeps using it.
bool sessionBusMayBeCached()
{
    return SecretStoreBackends::underWrapper();
}

void expectFileFallback(const std::unique_ptr<SecretStore> &store, const DiagnosticLines &announced, const QString &folder)
{
    const auto *files = dynamic_cast<const FileSecretStore *>(store.get());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->folder(), folder);
    ASSERT_EQ(announced.lines().size(), 1);
    EXPECT_TRUE(announced.lines().first().startsWith(QStringLiteral("SecretStore: no Secret Service (")))
        << announced.lines().first().toStdString();
    EXPECT_TRUE(announced.lines().first().endsWith(QStringLiteral("), storing secrets in ") + folder))
        << announced.lines().first().toStdString();
}

} // namespace

using SecretStoreFactoryTest = SecretBackendTest;

TEST_P(SecretStoreFactoryTest, ChoosesTheReachableBackendAndAnnouncesItInOneLine)
{
    // Given no session bus, files are chosen; given the wrapper's keyring, the
    // Secret Service is, no file is written, and other clients see its items.
    TestFolder scratch;
    const QString folder = scratch.path(QStringLiteral("secrets"));
    DiagnosticLines announced;
    if (GetParam() == SecretBackend::files) {
        if (sessionBusMayBeCached())
            GTEST_SKIP() << "needs a process that never reached a session bus";
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qunsetenv("DISPLAY");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch.path(QString())));
        expectFileFallback(SecretStoreFactory::choose(folder, announced.sink()), announced, folder);
        return;
    }
    const std::unique_ptr<SecretStore> store = SecretStoreFactory::choose(folder, announced.sink());
    ASSERT_NE(dynamic_cast<LibsecretSecretStore *>(store.get()), nullptr);
    EXPECT_EQ(announced.lines(), QStringList{QStringLiteral("SecretStore: using the Secret Service")});
    ASSERT_EQ(store->add(password("outside-check"), "visible"), SecretStatus::success);
    EXPECT_FALSE(QFileInfo::exists(folder));

    const QString tool = QStandardPaths::findExecutable(QStringLiteral("secret-tool"));
    if (tool.isEmpty())
        GTEST_SKIP() << "secret-tool is not installed (scripts/install-deps.sh installs it)";
    QProcess lookup;
    lookup.start(tool, {QStringLiteral("lookup"), QStringLiteral("class"), QStringLiteral("generic-password"),
                        QStringLiteral("service"), testService, QStringLiteral("account"), QStringLiteral("outside-check")});
    ASSERT_TRUE(lookup.waitForFinished(10000));
    EXPECT_EQ(lookup.readAllStandardOutput(), "visible");
}

INSTANTIATE_TEST_SUITE_P(Backends, SecretStoreFactoryTest, testing::ValuesIn(SecretStoreBackends::reachable()),
                         SecretStoreBackends::name);

// A session bus of the test's own, started with dbus-daemon.
class PrivateBus
{
public:
    // `receiveRule` false leaves out the policy that lets clients receive
    // replies, which makes a bus that accepts connections and never answers.
    PrivateBus(bool receiveRule, const QByteArray &secretServiceExec)
    {
        writeFile(m_folder.path(QStringLiteral("services/org.freedesktop.secrets.service")),
                  "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=" + secretServiceExec + "\n");
        const QString receive = receiveRule ? QStringLiteral("<allow eavesdrop=\"true\"/>") : QString();
        writeFile(m_folder.path(QStringLiteral("bus.conf")),
                  QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                                 "<servicedir>%2</servicedir><policy context=\"default\">"
                                 "<allow send_destination=\"*\" eavesdrop=\"true\"/>%3<allow own=\"*\"/></policy></busconfig>")
                      .arg(m_folder.path(QString()), m_folder.path(QStringLiteral("services")), receive)
                      .toUtf8());
        m_daemon.start(daemonPath(), {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                                QStringLiteral("--config-file=") + m_folder.path(QStringLiteral("bus.conf"))});
        if (m_daemon.waitForReadyRead(10000))
            m_address = m_daemon.readLine().trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }

    static QString daemonPath() { return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")); }
    // Empty when dbus-daemon did not start.
    const QByteArray &address() const { return m_address; }

private:
    TestFolder m_folder;
    QProcess m_daemon;
    QByteArray m_address;
};

void expectFallbackOnBus(bool receiveRule, const QByteArray &secretServiceExec)
{
    if (sessionBusMayBeCached())
        GTEST_SKIP() << "needs a process that never reached a session bus";
    if (PrivateBus::daemonPath().isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
    const PrivateBus bus(receiveRule, secretServiceExec);
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address());
    TestFolder scratch;
    const QString folder = scratch.path(QStringLiteral("secrets"));
    DiagnosticLines announced;
    expectFileFallback(SecretStoreFactory::choose(folder, announced.sink(), std::chrono::milliseconds(1500)), announced, folder);
    EXPECT_TRUE(announced.lines().value(0).contains(QStringLiteral("no answer within 1500 ms")))
        << announced.lines().value(0).toStdString();
}

TEST(SecretStoreFactoryTest, ABusThatNeverAnswersFallsBackToFilesInsteadOfHanging)
{
    // Given a session bus that takes connections and never replies, the probe
    // gives up after its timeout and files are chosen.
    expectFallbackOnBus(false, "/bin/false");
}

TEST(SecretStoreFactoryTest, ASecretServiceThatNeverStartsFallsBackToFilesInsteadOfHanging)
{
    // Given a bus on which the Secret Service is activatable but never claims
    // its name, the probe gives up after its timeout and files are chosen.
    expectFallbackOnBus(true, "/bin/sleep 4");
}
