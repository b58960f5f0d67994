// The sync codec's other records: the first byte picks a document (the
// answer to GET and POST /todos), a single item or a tombstone; the rest is
// the JSON text. Whatever decodes is encoded, decoded back equal, and
// encoded again to the same bytes.

#include "FuzzSupport.h"
#include "LocalSyncCodec.h"

namespace {

template <typename Record>
void checkRecord(const QByteArray &json)
{
    const auto decode = [](const QByteArray &bytes) { return LocalSyncCodec::decode<Record>(bytes); };
    const auto encode = [](const Record &record) { return LocalSyncCodec::encode(record); };
    if (const auto record = FuzzSupport::accepted([&] { return decode(json); }))
        FuzzSupport::requireRoundTrip(*record, decode, encode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray json = FuzzSupport::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: checkRecord<LocalSyncDocument>(json); break;
    case 1: checkRecord<TodoItem>(json); break;
    default: checkRecord<LocalSyncTombstone>(json); break;
    }
    return 0;
}
