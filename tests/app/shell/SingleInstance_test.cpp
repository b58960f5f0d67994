#include "shell/SingleInstance.h"

#include "AppTestSupport.h"
#include "TodoTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class SingleInstanceTest : public ::testing::Test
{
protected:
    SingleInstanceTest() { coreApplication(); QDir().mkpath(runtime); }
    TestFolder folder;
    const QString runtime = folder.path(QStringLiteral("runtime"));
};

// The id of a process that has ended: no program holds it any more.
qint64 endedProcessID()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    process.waitForFinished(5000);
    return process.processId() ? process.processId() : 999999;
}

} // namespace

TEST_F(SingleInstanceTest, SecondClaimAsksTheFirstToComeForward)
{
    // Given one instance holding the session, a second start is refused and the first hears it ask.
    SingleInstance first(runtime);
    ASSERT_TRUE(first.claim());
    int activations = 0;
    QObject::connect(&first, &SingleInstance::activationRequested, [&] { ++activations; });

    SingleInstance second(runtime);
    EXPECT_FALSE(second.claim());
    EXPECT_TRUE(processEventsUntil([&] { return activations == 1; }, 5s));
}

TEST_F(SingleInstanceTest, ReleasedSessionCanBeClaimedAgain)
{
    // Given an instance that ended normally, the next start is the one instance.
    {
        SingleInstance first(runtime);
        ASSERT_TRUE(first.claim());
    }
    SingleInstance next(runtime);
    EXPECT_TRUE(next.claim());
}

TEST_F(SingleInstanceTest, CrashedInstanceIsTakenOver)
{
    // Given the lock and socket files of a program that died without cleaning up, the next start takes them over and listens.
    SingleInstance probe(runtime);
    const QString lockPath = QFileInfo(probe.socketPath()).absolutePath() + u'/'
        + QFileInfo(probe.socketPath()).completeBaseName() + QStringLiteral(".lock");
    writeFile(lockPath, QByteArray::number(endedProcessID()) + "\nzedazur-app\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    writeFile(probe.socketPath(), "left behind");

    SingleInstance next(runtime);
    ASSERT_TRUE(next.claim());
    int activations = 0;
    QObject::connect(&next, &SingleInstance::activationRequested, [&] { ++activations; });
    SingleInstance later(runtime);
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(processEventsUntil([&] { return activations == 1; }, 5s));
}

TEST_F(SingleInstanceTest, LockFileNamesItsHolderForEarlierVersions)
{
    // Given a claimed session, the lock file names this process as Qt's lock files do, so an earlier version that reads it that way can tell when its holder has ended.
    SingleInstance first(runtime);
    ASSERT_TRUE(first.claim());
    const QString lockPath = QFileInfo(first.socketPath()).absolutePath() + u'/'
        + QFileInfo(first.socketPath()).completeBaseName() + QStringLiteral(".lock");
    qint64 pid = 0;
    QString hostname, application;
    ASSERT_TRUE(QLockFile(lockPath).getLockInfo(&pid, &hostname, &application));
    EXPECT_EQ(pid, QCoreApplication::applicationPid());
    EXPECT_EQ(hostname, QSysInfo::machineHostName());
    EXPECT_EQ(application, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}
