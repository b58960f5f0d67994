#include "model/AutostartEntry.h"

#include "AppTestSupport.h"
#include "FaultyFileSystem.h"
#include "PosixError.h"
#include "TodoTestSupport.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

class AutostartEntryTest : public ::testing::Test
{
protected:
    AutostartEntryTest()
    {
        coreApplication();
        redirectUserFolders(environment, folder);
    }
    TestFolder folder;
    ScopedEnvironment environment;
};

} // namespace

TEST_F(AutostartEntryTest, SwitchWritesAndRemovesTheEntry)
{
    // Given no autostart folder yet, switching on writes a valid entry that starts the program, and switching off removes it.
    const QString entry = folder.path(QStringLiteral("config/autostart/app.zedazur.desktop"));
    EXPECT_EQ(AutostartEntry::path(), entry);
    EXPECT_FALSE(AutostartEntry::isEnabled());

    AutostartEntry::setEnabled(true, QStringLiteral("/opt/my apps/zedazur-app"));
    EXPECT_TRUE(AutostartEntry::isEnabled());
    const QByteArray written = readFile(entry);
    EXPECT_TRUE(written.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(written.contains("\nExec=\"/opt/my apps/zedazur-app\"\n")) << written.toStdString();
    EXPECT_EQ(QFileInfo(entry).permissions() & (QFile::WriteGroup | QFile::WriteOther), 0);
    QProcess validator;
    validator.start(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validator.waitForFinished(10000)) << "desktop-file-validate (scripts/install-deps.sh installs it)";
    EXPECT_EQ(validator.exitCode(), 0) << validator.readAllStandardOutput().toStdString();

    AutostartEntry::setEnabled(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_FALSE(AutostartEntry::isEnabled());
    AutostartEntry::setEnabled(false); // already off: nothing to do, no error
}

TEST_F(AutostartEntryTest, EntryHiddenByTheDesktopCountsAsOff)
{
    // Given an entry a desktop's own settings switched off with Hidden=true, the switch reads off; Hidden elsewhere does not count.
    const QString entry = folder.path(QStringLiteral("config/autostart/app.zedazur.desktop"));
    AutostartEntry::setEnabled(true);
    writeFile(entry, readFile(entry) + "Hidden=true\n");
    EXPECT_FALSE(AutostartEntry::isEnabled());
    writeFile(entry, "[Desktop Action Other]\nHidden=true\n[Desktop Entry]\nType=Application\nHidden=false\n");
    EXPECT_TRUE(AutostartEntry::isEnabled());
}

TEST_F(AutostartEntryTest, TheEntryGoesThroughTheGivenFileSystem)
{
    // Given a file system that records and fails steps, the switch reads, writes and removes the entry through it, and a failed removal is reported.
    using Operation = FaultyFileSystem::Operation;
    FaultyFileSystem files;
    AutostartEntry::setEnabled(true, QStringLiteral("/usr/bin/zedazur-app"), files);
    EXPECT_TRUE(AutostartEntry::isEnabled(files));
    EXPECT_TRUE(files.calls().contains(FaultyFileSystem::Call{Operation::rename, AutostartEntry::path()}));
    EXPECT_TRUE(files.calls().contains(FaultyFileSystem::Call{Operation::read, AutostartEntry::path()}));
    files.setFault(FaultyFileSystem::failingAt(Operation::remove, 1, EACCES));
    EXPECT_THROW(AutostartEntry::setEnabled(false, {}, files), PosixError);
    EXPECT_TRUE(AutostartEntry::isEnabled());
    files.setFault(FaultyFileSystem::failingAt(Operation::read, 1, EACCES));
    EXPECT_FALSE(AutostartEntry::isEnabled(files)) << "an entry that cannot be read is no entry";
}
