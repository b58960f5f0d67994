// The todo file reader: any bytes either fail with a coding error or give a
// list that the writer stores and the reader reads back unchanged; writing
// that list, or a list with an item changed, again reusing the text read
// gives exactly the bytes of the full writer.

#include "DecodedTodoFile.h"
#include "FuzzSupport.h"
#include "TodoDocumentCoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    const auto items = FuzzSupport::accepted([&] { return TodoDocumentCoding::decode(input); });
    if (!items)
        return 0;
    FuzzSupport::requireRoundTrip(*items, TodoDocumentCoding::decode, TodoDocumentCoding::encode);
    const DecodedTodoFile file(input);
    FuzzSupport::require(file.items() == *items, "the file decodes as the document");
    QList<TodoItem> edited = *items;
    if (!edited.isEmpty())
        edited.first().isPinned = !edited.first().isPinned;
    for (const QList<TodoItem> &list : {*items, edited}) {
        FuzzSupport::require(file.encode(list).bytes == TodoDocumentCoding::encode(list),
                             "reusing the text read writes the full writer's bytes");
    }
    return 0;
}
