#include "FileTodoRepository.h"
#include "JsonNesting.h"
#include "JsonTextWriter.h"
#include "LocalSyncCodec.h"
#include "LocalSyncSnapshotStore.h"
#include "TodoCodingError.h"
#include "TodoDocumentCoding.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int limit = JsonNesting::maximumExtraFieldDepth;
const QString server = QStringLiteral("mac-0123456789abcdef0123456789abcdef");

// 0 inside `depth` arrays.
TodoJSONValue nested(int depth)
{
    TodoJSONValue value = 0.0;
    for (int level = 0; level < depth; ++level)
        value = TodoJSONValue::Array{value};
    return value;
}

QByteArray nestedText(int depth)
{
    return QByteArray(depth, '[') + '0' + QByteArray(depth, ']');
}

QByteArray itemText(const QByteArray &extra, int index = 1)
{
    return QStringLiteral(R"({"createdAt":"0","deep":%1,"id":"00000000-0000-0000-0000-%2","isCompleted":false,"title":"t"})")
        .arg(QString::fromUtf8(extra))
        .arg(index, 12, 10, QLatin1Char('0'))
        .toUtf8();
}

QByteArray documentText(const QByteArray &items)
{
    return R"({"items":[)" + items + R"(],"protocolVersion":3,"revision":1,"serverDeviceID":")" + server.toUtf8()
         + R"(","tombstones":[]})";
}

QByteArray pushText(const QByteArray &items)
{
    return R"({"baseRevision":0,"deviceID":"phone","items":[)" + items + R"(],"protocolVersion":3,"tombstones":[]})";
}

// Every reader of items, each given the text of one item and answering the extra field it read.
struct Carrier {
    const char *name;
    std::function<TodoJSONValue(const QByteArray &item)> read;
};

const Carrier carriers[] = {
    {"todo file", [](const QByteArray &item) { return TodoDocumentCoding::decode("[" + item + "]")[0].extraFields[QStringLiteral("deep")]; }},
    {"push body", [](const QByteArray &item) {
         return LocalSyncCodec::decode<LocalSyncPushRequest>(pushText(item)).items[0].extraFields[QStringLiteral("deep")];
     }},
    {"response document", [](const QByteArray &item) {
         return LocalSyncCodec::decode<LocalSyncDocument>(documentText(item)).items[0].extraFields[QStringLiteral("deep")];
     }},
    {"snapshot", [](const QByteArray &item) {
         const QByteArray text = R"({"deviceID":")" + server.toUtf8() + R"(","document":)" + documentText(item) + R"(,"protocolVersion":3})";
         return LocalSyncSnapshotStore::decodedSnapshot(text).document.items[0].extraFields[QStringLiteral("deep")];
     }},
    {"single item", [](const QByteArray &item) { return LocalSyncCodec::decode<TodoItem>(item).extraFields[QStringLiteral("deep")]; }},
};

TEST(JsonNestingTest, AnExtraFieldAtTheLimitIsAcceptedByEveryReaderAndOneLevelMoreByNone)
{
    // Given an item whose extra field nests exactly as deep as allowed, and one level more, every reader takes the first and refuses the second.
    for (const Carrier &carrier : carriers) {
        SCOPED_TRACE(carrier.name);
        EXPECT_EQ(carrier.read(itemText(nestedText(limit))), nested(limit));
        EXPECT_THROW(carrier.read(itemText(nestedText(limit + 1))), TodoCodingError);
        EXPECT_THROW(carrier.read(itemText("{\"a\":" + nestedText(limit) + "}")), TodoCodingError) << "objects count as levels";
    }
}

TEST(JsonNestingTest, AnItemAtTheLimitIsWrittenToEveryFileAndReadBackEqual)
{
    // Given an item whose extra field nests exactly as deep as allowed, the todo file, the snapshot and the response all hold it and read it back.
    TodoItem item = makeTodo(QStringLiteral("깊은 값"));
    item.extraFields.insert(QStringLiteral("deep"), nested(limit));
    item.extraFields.insert(QStringLiteral("wide"), TodoJSONValue::Object{{QStringLiteral("k"), nested(limit - 1)}});

    TestFolder folder;
    const FileTodoRepository repository(folder.todoFile());
    repository.save({item});
    EXPECT_EQ(repository.load(), QList<TodoItem>{item});

    const LocalSyncDocument document{LocalSyncProtocol::currentVersion, ~quint64(0), server, {item}, {}};
    const LocalSyncSnapshotStore snapshots(folder.todoFile());
    snapshots.writeSnapshotLocked({LocalSyncProtocol::currentVersion, server, document});
    ASSERT_TRUE(snapshots.loadSnapshotLocked());
    EXPECT_EQ(snapshots.loadSnapshotLocked()->document, document);

    EXPECT_EQ(LocalSyncCodec::decode<LocalSyncDocument>(LocalSyncCodec::encode(document)), document);
    const LocalSyncPushRequest push{LocalSyncProtocol::currentVersion, 7, QStringLiteral("phone"), {item}, {}};
    EXPECT_EQ(LocalSyncCodec::decode<LocalSyncPushRequest>(LocalSyncCodec::encode(push)), push);
}

TEST(JsonNestingTest, NoDocumentDeeperThanTheLimitIsReadOrWritten)
{
    // Given documents one level within and one beyond the limit (unknown keys of a record are skipped, so only the depth counts), the reader takes only the first; the writer never opens the level beyond.
    const auto document = [](int depth) {
        return documentText({}).replace("\"items\"", "\"x\":" + nestedText(depth - 1) + ",\"items\"");
    };
    EXPECT_NO_THROW(LocalSyncCodec::decode<LocalSyncDocument>(document(JsonNesting::maximumDocumentDepth)));
    EXPECT_THROW(LocalSyncCodec::decode<LocalSyncDocument>(document(JsonNesting::maximumDocumentDepth + 1)), TodoCodingError);

    JsonTextWriter writer(JsonTextWriter::Style::compact);
    for (int level = 0; level < JsonNesting::maximumDocumentDepth; ++level)
        writer.beginArray();
    EXPECT_THROW(writer.beginArray(), TodoCodingError);
    EXPECT_THROW(writer.value(TodoJSONValue::Array{}), TodoCodingError);
}

// A push as a phone might send it, and how much larger the files it leads to are than its body.
struct PushCase {
    const char *name;
    QByteArray body;
};

QList<PushCase> costlyPushes()
{
    QByteArray minimal, deep, numbers;
    for (int i = 0; i < 2000; ++i) {
        // As small as an item can be: every key the stored form adds is a default.
        minimal += (i ? "," : "") + QStringLiteral(R"({"createdAt":0,"id":"00000000-0000-0000-0000-%1","isCompleted":false,"title":""})")
                                        .arg(i + 1, 12, 10, QLatin1Char('0'))
                                        .toUtf8();
    }
    for (int i = 0; i < 200; ++i) {
        QByteArray extras;
        for (int k = 0; k < 20; ++k)
            extras += QStringLiteral(R"("d%1":)").arg(k).toUtf8() + nestedText(limit) + ',';
        deep += (i ? "," : "") + itemText(nestedText(limit), i + 1).replace("\"deep\":", extras + "\"deep\":");
    }
    QByteArray many = "[";
    for (int k = 0; k < 20000; ++k)
        many += k ? ",1e15" : "1e15"; // written back in full: 16 digits
    numbers = itemText(many + "]");
    return {{"minimal items", pushText(minimal)}, {"extra fields at the depth limit", pushText(deep)}, {"short numbers written long", pushText(numbers)}};
}

TEST(StoredFormTest, WhatAnAcceptedPushCostsOnDiskIsBoundedByItsBody)
{
    // Given pushes built to grow when stored, the todo file and the snapshot each stay within five times the body's size.
    constexpr double bound = 5.0;
    for (const PushCase &push : costlyPushes()) {
        SCOPED_TRACE(push.name);
        const LocalSyncPushRequest request = LocalSyncCodec::decode<LocalSyncPushRequest>(push.body);
        const double body = double(push.body.size());
        const double todoFile = double(TodoDocumentCoding::encode(request.items).size());
        const LocalSyncDocument document{LocalSyncProtocol::currentVersion, ~quint64(0), server, request.items, request.tombstones};
        const double snapshot = double(LocalSyncCodec::encode(LocalSyncReplicaSnapshot{LocalSyncProtocol::currentVersion, server, document}).size());
        std::printf("%s: body %.0f bytes, todo file %.2fx, snapshot %.2fx\n", push.name, body, todoFile / body, snapshot / body);
        EXPECT_LE(todoFile, bound * body);
        EXPECT_LE(snapshot, bound * body);
    }
}

} // namespace
