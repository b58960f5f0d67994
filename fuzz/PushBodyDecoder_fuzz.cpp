// The body of POST /todos: a push the server accepts (decoded and valid) is
// written back equal, and what it carries can be stored in every file the
// server writes for it (the todo file and the replica snapshot) and read
// back from there.

#include "FuzzSupport.h"
#include "LocalSyncCodec.h"
#include "LocalSyncSnapshotStore.h"
#include "TodoDocumentCoding.h"

namespace {

LocalSyncPushRequest decodedPush(const QByteArray &body)
{
    LocalSyncPushRequest request = LocalSyncCodec::decode<LocalSyncPushRequest>(body);
    request.validate();
    return request;
}

QByteArray encodedPush(const LocalSyncPushRequest &request)
{
    return LocalSyncCodec::encode(request);
}

QByteArray encodedSnapshot(const LocalSyncReplicaSnapshot &snapshot)
{
    return LocalSyncCodec::encode(snapshot);
}

// The snapshot a commit of this push would write, at the largest revision.
LocalSyncReplicaSnapshot committedSnapshot(const LocalSyncPushRequest &request)
{
    const QString server = QStringLiteral("mac-0123456789abcdef0123456789abcdef");
    return {LocalSyncProtocol::currentVersion, server,
            {LocalSyncProtocol::currentVersion, ~quint64(0), server, request.items, request.tombstones}};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto request = FuzzSupport::accepted([&] { return decodedPush(FuzzSupport::bytes(data, size)); });
    if (!request)
        return 0;
    FuzzSupport::requireRoundTrip(*request, decodedPush, encodedPush);
    FuzzSupport::requireRoundTrip(committedSnapshot(*request), LocalSyncSnapshotStore::decodedSnapshot, encodedSnapshot);
    // The todo file keeps the pushed items as the reader normalises a list.
    const QList<TodoItem> stored = TodoDocumentCoding::decode(TodoDocumentCoding::encode(request->items));
    FuzzSupport::requireRoundTrip(stored, TodoDocumentCoding::decode, TodoDocumentCoding::encode);
    return 0;
}
