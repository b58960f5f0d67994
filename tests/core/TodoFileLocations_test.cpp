#include "FaultyFileSystem.h"
#include "FileTodoRepository.h"
#include "PosixError.h"
#include "TodoDocumentCoding.h"
#include "TodoFileChoice.h"
#include "TodoTestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A data folder inside a temporary folder, and a temporary folder beside it.
class TodoFileLocationsTest : public ::testing::Test
{
protected:
    TestFolder folder;
    TodoFilePlatform platform{
        [this] {
            if (!hasDataFolder)
                throw std::runtime_error("no data folder");
            QDir().mkpath(folder.path(QStringLiteral("data")));
            return folder.path(QStringLiteral("data"));
        },
        [this] { return folder.path(QStringLiteral("tmp")); },
    };
    bool hasDataFolder = true;

    QString localFile() const { return folder.path(QStringLiteral("data/Razozori/todos.json")); }
    QString marker() const { return folder.path(QStringLiteral("data/Razozori/.local-only-migration-v1")); }

    QString prepare(FileSystem &files = FileSystem::system())
    {
        return FileTodoRepository::prepareLocalFilePath(QStringLiteral("Razozori"), platform, files);
    }
};

TEST_F(TodoFileLocationsTest, NoFileAnywhereWritesOnlyTheMarker)
{
    EXPECT_EQ(prepare(), localFile());
    EXPECT_EQ(readFile(marker()), QByteArray("local-only\n"));
    EXPECT_FALSE(QFileInfo::exists(localFile()));
}

TEST_F(TodoFileLocationsTest, TheLocalFileIsLeftAsItIs)
{
    const QByteArray local = TodoDocumentCoding::encode({makeTodo(QStringLiteral("local"))});
    writeFile(localFile(), local);
    EXPECT_EQ(prepare(), localFile());
    EXPECT_TRUE(QFileInfo::exists(marker()));
    EXPECT_EQ(readFile(localFile()), local);
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("data/Razozori/Backups"))));
}

TEST_F(TodoFileLocationsTest, WithTheMarkerNothingIsWrittenAgain)
{
    writeFile(marker(), "local-only\n");
    FaultyFileSystem files;
    EXPECT_EQ(prepare(files), localFile());
    EXPECT_EQ(files.count(FaultyFileSystem::Operation::createTemporary), 0);
}

TEST_F(TodoFileLocationsTest, AMarkerThatCannotBeWrittenFailsThePreparation)
{
    // Given a failing write of the marker, the error reaches the caller and no marker is left.
    FaultyFileSystem files(FaultyFileSystem::failingAt(FaultyFileSystem::Operation::rename));
    EXPECT_THROW(prepare(files), PosixError);
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_EQ(prepare(), localFile()) << "the next start writes it";
    EXPECT_TRUE(QFileInfo::exists(marker()));
}

TEST_F(TodoFileLocationsTest, TheDataPathOverrideAndTheTemporaryFallback)
{
    struct Row {
        const char *name;
        std::optional<QByteArray> value;
        QString expected;
    };
    const QString absolute = folder.path(QStringLiteral("custom.json"));
    const Row rows[] = {
        {"absent", std::nullopt, localFile()},
        {"blank is absent", QByteArray(" \n\t "), localFile()},
        {"a path is used as given", absolute.toUtf8(), absolute},
        {"leading space is part of a relative path", QByteArray(" spaced.json"), QDir::current().absoluteFilePath(QStringLiteral(" spaced.json"))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.value)
            qputenv("ZEDAZUR_DATA_PATH", *row.value);
        else
            qunsetenv("ZEDAZUR_DATA_PATH");
        QStringList warnings;
        EXPECT_EQ(TodoFileChoice::makeRepository(QStringLiteral("Test"), [&](const QString &line) { warnings.append(line); }, platform).filePath(),
                  row.expected);
        EXPECT_TRUE(warnings.isEmpty());
    }
    qunsetenv("ZEDAZUR_DATA_PATH");
    hasDataFolder = false;
    QStringList warnings;
    EXPECT_EQ(TodoFileChoice::makeRepository(QStringLiteral("Test"), [&](const QString &line) { warnings.append(line); }, platform).filePath(),
              folder.path(QStringLiteral("tmp/Razozori/todos.json")));
    EXPECT_EQ(warnings, QStringList{QStringLiteral("Test: using temporary storage after Application Support lookup failed: no data folder")});
}

TEST(EnvironmentFlagTest, OnlyTheExactValueOneTurnsAFlagOn)
{
    const std::pair<const char *, bool> rows[] = {{"1", true}, {"true", false}, {"01", false}, {" 1", false}, {"1 ", false}, {"", false}};
    for (const auto &[value, on] : rows) {
        qputenv("ZEDAZUR_TEST_FLAG", value);
        EXPECT_EQ(TodoFileChoice::isEnvironmentFlagOn("ZEDAZUR_TEST_FLAG"), on) << '"' << value << '"';
    }
    qunsetenv("ZEDAZUR_TEST_FLAG");
    EXPECT_FALSE(TodoFileChoice::isEnvironmentFlagOn("ZEDAZUR_TEST_FLAG"));
}

} // namespace
