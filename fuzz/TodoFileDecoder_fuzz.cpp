// The todo file reader: any bytes either fail with a coding error or give a
// list that the writer stores and the reader reads back unchanged.

#include "FuzzSupport.h"
#include "TodoDocumentCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    const auto items = FuzzSupport::accepted([&] { return TodoDocumentCoding::decode(input); });
    if (items)
        FuzzSupport::requireRoundTrip(*items, TodoDocumentCoding::decode, TodoDocumentCoding::encode);
    return 0;
}
