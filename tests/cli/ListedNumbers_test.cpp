// The last listing's numbers, kept beside the todo file through the tool's
// file system: a convenience whose failures never fail a command.
#include "ListedNumbers.h"

#include "FaultyFileSystem.h"
#include "TodoTestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using Operation = FaultyFileSystem::Operation;

TEST(ListedNumbersTest, TheNumbersGoThroughTheToolsFileSystemAndAFailedStepIsForgotten)
{
    // Given numbers kept on a file system that records and fails steps, they are read back in order, replaced without a sync, and a failure loses only the numbers.
    TestFolder folder;
    FaultyFileSystem files;
    const ListedNumbers numbers(folder.path(QStringLiteral("todos.json")), files);
    const QList<QUuid> ids{QUuid::createUuid(), QUuid::createUuid()};
    numbers.remember(ids);
    EXPECT_EQ(numbers.ids(), ids);
    const QString kept = folder.path(QStringLiteral(".todos.json.listed"));
    EXPECT_TRUE(files.calls().contains(FaultyFileSystem::Call{Operation::rename, kept}));
    EXPECT_TRUE(files.calls().contains(FaultyFileSystem::Call{Operation::read, kept}));
    EXPECT_EQ(files.count(Operation::syncTemporary) + files.count(Operation::syncFolder), 0) << "a crash costs only a listing";

    const QUuid added = QUuid::createUuid();
    files.setFault(FaultyFileSystem::failingAt(Operation::rename));
    EXPECT_EQ(numbers.append(added), 3) << "the number is still told";
    files.setFault({});
    EXPECT_EQ(numbers.ids(), ids) << "the failed write left the last listing";
    EXPECT_EQ(QDir(folder.path(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".todos.json.listed")})
        << "no temporary stays";

    files.setFault(FaultyFileSystem::failingAt(Operation::read, 1, EACCES));
    EXPECT_TRUE(numbers.ids().isEmpty()) << "an unreadable listing is none";
}

} // namespace
