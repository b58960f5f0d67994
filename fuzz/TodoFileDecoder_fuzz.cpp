// The todo file reader: any bytes either fail with a coding error or give a
// list that the writer stores and the reader reads back unchanged; writing
// that list, or a list with an item changed, again reusing the text read
// gives exactly the bytes of the full writer; and a new open todo spliced
// into the writer's text gives the writer's text of the longer list.

#include "DecodedTodoFile.h"
#include "FuzzSupport.h"
#include "TodoDocumentCoding.h"
#include "TodoState.h"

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
        FuzzSupport::require(file.encode(list) == TodoDocumentCoding::encode(list),
                             "reusing the text read writes the full writer's bytes");
    }
    TodoItem added;
    added.id = QUuid::fromString(QStringLiteral("{F0F0F0F0-0000-4000-8000-00000000ADD0}"));
    added.title = QStringLiteral("새 할 일");
    TodoState longer(*items);
    if (longer.insert(added)) {
        const std::optional<TodoDocumentCoding::SplicedDocument> spliced =
            TodoDocumentCoding::withOpenItemAdded(file.encodeDocument(*items), added);
        FuzzSupport::require(spliced && spliced->bytes() == TodoDocumentCoding::encode(longer.items),
                             "splicing a new todo in writes the full writer's bytes");
    }
    return 0;
}
