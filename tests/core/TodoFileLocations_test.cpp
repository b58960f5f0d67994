#include "FileTodoRepository.h"
#include "TodoCodingError.h"
#include "TodoDocumentCoding.h"
#include "TodoFileChoice.h"
#include "TodoTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Folders standing in for the app-group container, the two cloud containers
// and the data folder, all inside one temporary folder.
class TodoFileLocationsTest : public ::testing::Test
{
protected:
    TestFolder folder;
    TodoFilePlatform platform{
        [this](const QString &identifier) {
            return identifier == FileTodoRepository::appGroupIdentifier() && hasAppGroup
                ? std::optional(folder.path(QStringLiteral("group"))) : std::nullopt;
        },
        [this](const QString &identifier) {
            return identifier == FileTodoRepository::iCloudContainerIdentifiers().last() && hasCloud
                ? std::optional(folder.path(QStringLiteral("cloud"))) : std::nullopt;
        },
        [this] {
            if (!hasDataFolder)
                throw std::runtime_error("no data folder");
            QDir().mkpath(folder.path(QStringLiteral("data")));
            return folder.path(QStringLiteral("data"));
        },
        [this] { return folder.path(QStringLiteral("tmp")); },
    };
    bool hasAppGroup = true;
    bool hasCloud = true;
    bool hasDataFolder = true;

    QString groupFile() const { return folder.path(QStringLiteral("group/Razozori/todos.json")); }
    QString cloudFile() const { return folder.path(QStringLiteral("cloud/Documents/Razozori/todos.json")); }
    QString localFile() const { return folder.path(QStringLiteral("data/Razozori/todos.json")); }
    QString marker() const { return folder.path(QStringLiteral("data/Razozori/.local-only-migration-v1")); }

    QString prepare()
    {
        return FileTodoRepository::prepareLocalOnlyFileURL(QStringLiteral("Razozori"), FileTodoRepository::appGroupIdentifier(),
                                                           FileTodoRepository::iCloudContainerIdentifiers(), platform);
    }

    static void writeTodos(const QString &path, const QString &title, qint64 modifiedUnixSeconds)
    {
        writeFile(path, TodoDocumentCoding::encode({makeTodo(title)}));
        setModified(path, modifiedUnixSeconds);
    }

    static void setModified(const QString &path, qint64 unixSeconds)
    {
        const struct utimbuf times{unixSeconds, unixSeconds};
        ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
    }

    // Import copies left next to the local file (their hidden lock files aside).
    QStringList importFiles() const
    {
        return folderEntries(QStringLiteral("data/Razozori")).filter(QRegularExpression(QStringLiteral("^todos-import-")));
    }

    QStringList folderEntries(const QString &relative) const
    {
        return QDir(folder.path(relative)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(TodoFileLocationsTest, CandidatesInOrderWithoutDuplicates)
{
    EXPECT_EQ(FileTodoRepository::resolveCandidateTodoFileURLs(QStringLiteral("Razozori"), FileTodoRepository::appGroupIdentifier(),
                                                               FileTodoRepository::iCloudContainerIdentifiers(), platform),
              (QStringList{groupFile(), cloudFile(), localFile()}));
    EXPECT_EQ(FileTodoRepository::deduplicatedURLs({QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/a")}),
              (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
    hasAppGroup = hasCloud = hasDataFolder = false;
    EXPECT_EQ(FileTodoRepository::resolveCandidateTodoFileURLs(QStringLiteral("Razozori"), FileTodoRepository::appGroupIdentifier(),
                                                               FileTodoRepository::iCloudContainerIdentifiers(), platform),
              QStringList{folder.path(QStringLiteral("tmp/Razozori/todos.json"))});
}

TEST_F(TodoFileLocationsTest, TheEarlierCandidateWinsATie)
{
    writeTodos(groupFile(), QStringLiteral("group"), 1'700'000'000);
    writeTodos(cloudFile(), QStringLiteral("cloud"), 1'700'000'000);
    EXPECT_EQ(FileTodoRepository::newestExistingTodoFileURL({cloudFile(), groupFile()}), cloudFile());
    setModified(groupFile(), 1'700'000'001);
    EXPECT_EQ(FileTodoRepository::newestExistingTodoFileURL({cloudFile(), groupFile()}), groupFile());
    EXPECT_EQ(FileTodoRepository::newestExistingTodoFileURL({localFile()}), std::nullopt);
}

TEST_F(TodoFileLocationsTest, NoFileAnywhereWritesOnlyTheMarker)
{
    EXPECT_EQ(prepare(), localFile());
    EXPECT_EQ(readFile(marker()), QByteArray("local-only\n"));
    EXPECT_FALSE(QFileInfo::exists(localFile()));
}

TEST_F(TodoFileLocationsTest, OnlyTheLocalFileNeedsNoBackup)
{
    writeTodos(localFile(), QStringLiteral("local"), 1'700'000'000);
    EXPECT_EQ(prepare(), localFile());
    EXPECT_TRUE(QFileInfo::exists(marker()));
    EXPECT_FALSE(QFileInfo::exists(folder.path(QStringLiteral("data/Razozori/Backups"))));
}

TEST_F(TodoFileLocationsTest, ANewerCopyIsBroughtInWithABackupOfTheLocalOne)
{
    writeTodos(localFile(), QStringLiteral("local"), 1'700'000'000);
    writeTodos(groupFile(), QStringLiteral("group"), 1'700'000'100);
    EXPECT_EQ(prepare(), localFile());
    EXPECT_EQ(titles(FileTodoRepository(localFile()).load()), QStringList{QStringLiteral("group")});
    const QStringList backups = folderEntries(QStringLiteral("data/Razozori/Backups"));
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^todos-before-local-only-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\dZ\.json$)"))
                    .match(backups[0]).hasMatch()) << backups[0].toStdString();
    EXPECT_EQ(titles(FileTodoRepository(folder.path(QStringLiteral("data/Razozori/Backups/") + backups[0])).load()),
              QStringList{QStringLiteral("local")});
    EXPECT_TRUE(QFileInfo::exists(marker()));
    EXPECT_TRUE(importFiles().isEmpty());
}

TEST_F(TodoFileLocationsTest, AnOlderCopyElsewhereIsLeftAlone)
{
    writeTodos(localFile(), QStringLiteral("local"), 1'700'000'100);
    writeTodos(cloudFile(), QStringLiteral("cloud"), 1'700'000'000);
    EXPECT_EQ(prepare(), localFile());
    EXPECT_EQ(titles(FileTodoRepository(localFile()).load()), QStringList{QStringLiteral("local")});
    EXPECT_TRUE(QFileInfo::exists(cloudFile()));
}

TEST_F(TodoFileLocationsTest, AnUndecodableNewerCopyNeverReplacesTheLocalFile)
{
    writeTodos(localFile(), QStringLiteral("local"), 1'700'000'000);
    const QByteArray local = readFile(localFile());
    writeFile(groupFile(), "this is not a todo file");
    setModified(groupFile(), 1'700'000'100);
    EXPECT_THROW(prepare(), TodoCodingError);
    EXPECT_EQ(readFile(localFile()), local);
    EXPECT_FALSE(QFileInfo::exists(marker()));
    EXPECT_EQ(importFiles().size(), 1);
}

TEST_F(TodoFileLocationsTest, WithTheMarkerNothingIsCopiedAgain)
{
    writeTodos(localFile(), QStringLiteral("local"), 1'700'000'000);
    writeFile(marker(), "local-only\n");
    writeTodos(groupFile(), QStringLiteral("group"), 1'700'000'100);
    EXPECT_EQ(prepare(), localFile());
    EXPECT_EQ(titles(FileTodoRepository(localFile()).load()), QStringList{QStringLiteral("local")});
}

TEST_F(TodoFileLocationsTest, SharedResolutionMirrorsTheNewestCopyButNeverOverAsNewOne)
{
    writeTodos(groupFile(), QStringLiteral("group"), 1'700'000'000);
    writeTodos(cloudFile(), QStringLiteral("cloud"), 1'700'000'100);
    writeTodos(localFile(), QStringLiteral("local"), 1'700'000'100);
    const QString target = FileTodoRepository::sharedTodosFileURL(QStringLiteral("Razozori"), FileTodoRepository::appGroupIdentifier(),
                                                                  FileTodoRepository::iCloudContainerIdentifiers(), platform);
    EXPECT_EQ(target, groupFile());
    EXPECT_EQ(titles(FileTodoRepository(groupFile()).load()), QStringList{QStringLiteral("cloud")});
    EXPECT_EQ(titles(FileTodoRepository(localFile()).load()), QStringList{QStringLiteral("local")}) << "as new as the source";
}

TEST_F(TodoFileLocationsTest, LegacyCopyOnlyFillsAMissingDestination)
{
    writeTodos(groupFile(), QStringLiteral("legacy"), 1'700'000'000);
    FileTodoRepository::migrateLegacyTodosIfNeeded(groupFile(), localFile());
    EXPECT_EQ(titles(FileTodoRepository(localFile()).load()), QStringList{QStringLiteral("legacy")});
    writeTodos(groupFile(), QStringLiteral("newer legacy"), 1'700'000'100);
    FileTodoRepository::migrateLegacyTodosIfNeeded(groupFile(), localFile());
    EXPECT_EQ(titles(FileTodoRepository(localFile()).load()), QStringList{QStringLiteral("legacy")});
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
