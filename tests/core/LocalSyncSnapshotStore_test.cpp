#include "FileSystem.h"
#include "LocalSyncCodec.h"
#include "LocalSyncFixtures.h"
#include "LocalSyncMergeError.h"
#include "LocalSyncSnapshotStore.h"
#include "LocalSyncStorageError.h"
#include "PosixError.h"
#include "TodoCodingError.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>

using namespace LocalSyncFixtures;

namespace {

class LocalSyncSnapshotStoreTest : public testing::Test
{
protected:
    QTemporaryDir m_folder;
    QString m_todoFile = m_folder.filePath(QStringLiteral("todos.json"));
    LocalSyncSnapshotStore m_store{m_todoFile};

    static LocalSyncReplicaSnapshot snapshot(qint64 version, const QString &deviceID = macID)
    {
        LocalSyncDocument document = LocalSyncFixtures::document(std::numeric_limits<quint64>::max(),
                                                                 {item(1, QStringLiteral("우유"), 2)}, {tombstone(2, 1)});
        document.protocolVersion = version;
        return {version, deviceID, document};
    }

    static void writeFile(const QString &path, const QByteArray &bytes) { FileSystem::system().writeAtomically(path, bytes); }

    std::optional<LocalSyncReplicaSnapshot> load() const { return m_store.loadSnapshotLocked(); }
};

} // namespace

TEST(LocalSyncSnapshotPaths, AreHiddenFilesBesideTheTodoFile)
{
    // Scenario: the snapshot of version v for D/N is D/.N.local-sync-v<v>.json.
    const struct {
        const char *name;
        QString todoFile;
        qint64 version;
        QString expected;
    } rows[] = {
        {"current", QStringLiteral("/data/todos.json"), 3, QStringLiteral("/data/.todos.json.local-sync-v3.json")},
        {"legacy", QStringLiteral("/data/todos.json"), 2, QStringLiteral("/data/.todos.json.local-sync-v2.json")},
        {"other name", QStringLiteral("/a b/my list.json"), 3, QStringLiteral("/a b/.my list.json.local-sync-v3.json")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalSyncProtocol::snapshotFilePath(row.todoFile, row.version), row.expected);
    }
    const LocalSyncSnapshotStore store(QStringLiteral("/data/todos.json"));
    EXPECT_EQ(store.currentPath(), QStringLiteral("/data/.todos.json.local-sync-v3.json"));
    EXPECT_EQ(store.legacyPath(), QStringLiteral("/data/.todos.json.local-sync-v2.json"));
}

TEST_F(LocalSyncSnapshotStoreTest, NoFileMeansNoSnapshot)
{
    // Scenario: before the first commit there is nothing to load and nothing is written.
    EXPECT_EQ(load(), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(m_store.currentPath()));
}

TEST_F(LocalSyncSnapshotStoreTest, WrittenSnapshotLoadsBack)
{
    // Scenario: a committed snapshot, revision at the top of the range, is read back as written.
    m_store.writeSnapshotLocked(snapshot(3));
    EXPECT_EQ(load(), snapshot(3));
    EXPECT_EQ(FileSystem::system().readIfExists(m_store.currentPath()), LocalSyncCodec::encode(snapshot(3)));
}

TEST_F(LocalSyncSnapshotStoreTest, WritingRemovesAKilledWritersTemporary)
{
    // Scenario: a temporary left by a writer killed before its rename goes with the next write; the todo file's stays.
    const QString snapshotTemporary = m_folder.filePath(QStringLiteral("..todos.json.local-sync-v3.json.tmp-Kx81Qz"));
    const QString todoTemporary = m_folder.filePath(QStringLiteral(".todos.json.tmp-Kx81Qz"));
    writeFile(snapshotTemporary, "{\"half\":");
    writeFile(todoTemporary, "[");
    m_store.writeSnapshotLocked(snapshot(3));
    EXPECT_FALSE(QFileInfo::exists(snapshotTemporary));
    EXPECT_TRUE(QFileInfo::exists(todoTemporary));
    EXPECT_EQ(load(), snapshot(3));
}

TEST_F(LocalSyncSnapshotStoreTest, LegacySnapshotIsUpgradedOnceAndRewritten)
{
    // Scenario: only a version-2 file exists; the first load writes version 3, the next reads version 3 only.
    const QByteArray legacyBytes = LocalSyncCodec::encode(snapshot(2));
    writeFile(m_store.legacyPath(), legacyBytes);

    EXPECT_EQ(load(), snapshot(3));
    EXPECT_EQ(FileSystem::system().readIfExists(m_store.currentPath()), LocalSyncCodec::encode(snapshot(3)));
    EXPECT_EQ(FileSystem::system().readIfExists(m_store.legacyPath()), legacyBytes);

    writeFile(m_store.legacyPath(), "not json");
    EXPECT_EQ(load(), snapshot(3));
}

TEST_F(LocalSyncSnapshotStoreTest, RejectsASnapshotNamingAnotherServer)
{
    // Scenario: both identifiers are valid but differ, in a current and in a legacy file.
    m_store.writeSnapshotLocked(snapshot(3, QStringLiteral("mac-other")));
    try {
        load();
        ADD_FAILURE() << "loaded";
    } catch (const LocalSyncStorageError &error) {
        EXPECT_EQ(error, LocalSyncStorageError::invalidSnapshotIdentity());
    }

    QFile::remove(m_store.currentPath());
    writeFile(m_store.legacyPath(), LocalSyncCodec::encode(snapshot(2, QStringLiteral("mac-other"))));
    EXPECT_THROW(load(), LocalSyncStorageError);
}

TEST_F(LocalSyncSnapshotStoreTest, BrokenFilesFailWithTheirOwnErrors)
{
    // Scenario: a current file of the wrong version is not upgraded; bad files throw as they are.
    const struct {
        const char *name;
        bool current;
        QByteArray bytes;
        LocalSyncMergeError expected;
    } versionRows[] = {
        {"current file holding version 2", true, LocalSyncCodec::encode(snapshot(2)), LocalSyncMergeError::incompatibleProtocol(3, 2)},
        {"legacy file holding version 3", false, LocalSyncCodec::encode(snapshot(3)), LocalSyncMergeError::incompatibleProtocol(2, 3)},
        {"current file with an empty id", true, LocalSyncCodec::encode(snapshot(3, QString())), LocalSyncMergeError::invalidDeviceID()},
    };
    for (const auto &row : versionRows) {
        SCOPED_TRACE(row.name);
        QFile::remove(m_store.currentPath());
        QFile::remove(m_store.legacyPath());
        writeFile(row.current ? m_store.currentPath() : m_store.legacyPath(), row.bytes);
        try {
            load();
            ADD_FAILURE() << "loaded";
        } catch (const LocalSyncMergeError &error) {
            EXPECT_EQ(error, row.expected) << error.what();
        }
        EXPECT_EQ(QFileInfo::exists(m_store.currentPath()), row.current);
    }

    writeFile(m_store.currentPath(), "{");
    EXPECT_THROW(load(), TodoCodingError);
}

TEST_F(LocalSyncSnapshotStoreTest, UnreadableOrUnwritableFilesThrow)
{
    // Scenario: a snapshot path that is a folder, and a store whose folder is gone.
    ASSERT_TRUE(QDir().mkpath(m_store.currentPath()));
    EXPECT_THROW(load(), PosixError);

    const LocalSyncSnapshotStore orphan(m_folder.filePath(QStringLiteral("missing/todos.json")));
    EXPECT_THROW(orphan.writeSnapshotLocked(snapshot(3)), PosixError);
}
