// The replica snapshot file: bytes the server would accept as its last
// committed snapshot are written back equal and to the same bytes.

#include "FuzzSupport.h"
#include "LocalSyncCodec.h"
#include "LocalSyncSnapshotStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto encode = [](const LocalSyncReplicaSnapshot &snapshot) { return LocalSyncCodec::encode(snapshot); };
    const auto snapshot =
        FuzzSupport::accepted([&] { return LocalSyncSnapshotStore::decodedSnapshot(FuzzSupport::bytes(data, size)); });
    if (snapshot)
        FuzzSupport::requireRoundTrip(*snapshot, LocalSyncSnapshotStore::decodedSnapshot, encode);
    return 0;
}
