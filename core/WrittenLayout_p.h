#pragma once

// Private to the core library: uses the parser's header.

#include "TodoDocumentCoding.h"

#include <QByteArrayView>

#include <simdjson.h>

#include <optional>
#include <string_view>

// Follows the todo file's text while its parsed items are read, and tells
// for each item whether its bytes are exactly the encoder's layout of the
// members parsed: the array's items one level in, one member a line, four
// spaces a level, ": " after keys, the writer's escapes and number forms.
// Once an item is laid out otherwise the next one's place is unknown, and no
// later item is claimed.
class WrittenLayout
{
public:
    // `text` is the whole file; the array starts at `start`.
    WrittenLayout(QByteArrayView text, qsizetype start);

    void beginItem();
    void member(std::string_view key, simdjson::dom::element value);
    // Where the item lies in the text, when all of it was in the layout.
    std::optional<TextRange> endItem();

private:
    bool expect(QByteArrayView bytes);
    bool expectString(std::string_view text);
    bool expectValue(simdjson::dom::element value);

    QByteArrayView m_text;
    qsizetype m_at;
    bool m_following = true;
    bool m_firstItem = true;
    bool m_firstMember = true;
    qsizetype m_itemStart = 0;
};
