// A push whose extra field nests exactly as deep as any value may is
// committed, and every later request (also after a restart) reads the todo
// file and the snapshot it left; one level more is refused before any file
// is touched.
#include "FileTodoRepository.h"
#include "JsonNesting.h"
#include "LocalSyncCodec.h"
#include "LocalSyncFixtures.h"
#include "LocalSyncStorage.h"
#include "LocalSyncTestClient.h"
#include "TodoCodingError.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

QByteArray pushBody(int depth)
{
    const QByteArray value = QByteArray(depth, '[') + QByteArray(depth, ']');
    return R"({"baseRevision":0,"deviceID":"phone-1","items":[{"createdAt":"0","deep":)" + value
         + R"(,"id":"00000000-0000-0000-0000-000000000001","isCompleted":false,"title":"깊은 값"}],"protocolVersion":3,"tombstones":[]})";
}

TEST(LocalSyncNestingTest, APushAtTheDepthLimitIsCommittedAndEveryLaterRequestReadsItBack)
{
    LocalSyncTestClient::ensureCoreApplication();
    QTemporaryDir folder;
    const QString filePath = folder.filePath(QStringLiteral("todos.json"));
    const auto makeStorage = [&] { return std::make_unique<LocalSyncStorage>(filePath, LocalSyncFixtures::macID, [](const QList<TodoItem> &) {}); };

    EXPECT_THROW(LocalSyncCodec::decode<LocalSyncPushRequest>(pushBody(JsonNesting::maximumExtraFieldDepth + 1)), TodoCodingError)
        << "one level more is a bad request";
    const LocalSyncPushRequest push = LocalSyncCodec::decode<LocalSyncPushRequest>(pushBody(JsonNesting::maximumExtraFieldDepth));
    const LocalSyncResponse pushed = makeStorage()->pushTodos(push);
    ASSERT_EQ(pushed.status, "200 OK");
    const LocalSyncDocument committed = LocalSyncCodec::decode<LocalSyncDocument>(pushed.body);
    EXPECT_EQ(committed.items, push.items);

    // A restarted server reads both files and answers with the same document.
    const std::unique_ptr<LocalSyncStorage> restarted = makeStorage();
    const LocalSyncResponse fetched = restarted->fetchTodos();
    ASSERT_EQ(fetched.status, "200 OK");
    EXPECT_EQ(LocalSyncCodec::decode<LocalSyncDocument>(fetched.body), committed);
    ASSERT_TRUE(restarted->snapshotStore().loadSnapshotLocked());
    EXPECT_EQ(restarted->snapshotStore().loadSnapshotLocked()->document, committed);
    EXPECT_EQ(FileTodoRepository(filePath).load(), committed.items);
}

} // namespace
