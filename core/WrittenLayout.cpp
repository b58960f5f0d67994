/*
 * Checks the file's bytes against the encoder's layout while items are parsed. Each call consumes,
 * at the cursor `m_at`, exactly the bytes the writer would produce, and the first mismatch clears
 * `m_following` for good. Callers go beginItem, then member for each parsed member in order, then
 * endItem, once per item in array order. A range comes back only while every byte so far has
 * matched.
 */
#include "WrittenLayout_p.h"

#include "JsonTextWriter.h"
#include "SimdjsonValues_p.h"
#include "Utf8Text.h"

#include <charconv>
#include <cstring>

WrittenLayout::WrittenLayout(QByteArrayView text, qsizetype start) : m_text(text), m_at(start)
{
    // The array must open exactly at `start`, or no item is ever claimed.
    m_following = expect("[");
}

bool WrittenLayout::expect(QByteArrayView bytes)
{
    // Sticky: once false it stays false, so one item laid out otherwise also blocks every item
    // after it.
    m_following = m_following && m_text.size() - m_at >= bytes.size()
        && std::memcmp(m_text.data() + m_at, bytes.data(), static_cast<size_t>(bytes.size())) == 0;
    if (m_following)
        m_at += bytes.size();
    return m_following;
}

void WrittenLayout::beginItem()
{
    expect(m_firstItem ? QByteArrayView("\n    ") : QByteArrayView(",\n    "));
    m_firstItem = false;
    m_firstMember = true;
    // The range starts at the item's opening brace, after its separator.
    m_itemStart = m_at;
    expect("{");
}

void WrittenLayout::member(std::string_view key, simdjson::dom::element value)
{
    if (!m_following)
        return;
    expect(m_firstMember ? QByteArrayView("\n        ") : QByteArrayView(",\n        "));
    m_firstMember = false;
    if (expectString(key) && expect(": "))
        expectValue(value);
}

std::optional<TextRange> WrittenLayout::endItem()
{
    // An item with members closes on its own line; one without any must read `{}`.
    if (!m_firstMember)
        expect("\n    ");
    if (!expect("}"))
        return std::nullopt;
    return TextRange{m_itemStart, m_at - m_itemStart};
}

bool WrittenLayout::expectString(std::string_view text)
{
    // Text needing no escapes stands as it is between the quotes; any other
    // is compared with the writer's escaping of it.
    const qsizetype size = static_cast<qsizetype>(text.size());
    const char *at = m_text.data() + m_at;
    if (m_following && m_text.size() - m_at >= size + 2 && at[0] == '"' && at[size + 1] == '"'
        && std::memcmp(at + 1, text.data(), text.size()) == 0) {
        m_at += size + 2;
        return true;
    }
    JsonTextWriter writer(JsonTextWriter::Style::compact);
    // Decoded keeping a leading U+FEFF, so the escaped form matches the text as it was written.
    writer.string(Utf8Text::decoded(text));
    return expect(writer.take());
}

bool WrittenLayout::expectValue(simdjson::dom::element value)
{
    using simdjson::dom::element_type;
    switch (value.type()) {
    case element_type::STRING:
        return expectString(std::string_view(value.get_string()));
    case element_type::INT64: {
        // 24 bytes hold any int64, which takes at most 20 characters with its sign.
        char digits[24];
        const char *end = std::to_chars(digits, digits + sizeof digits, int64_t(value.get_int64())).ptr;
        return expect(QByteArrayView(digits, end - digits));
    }
    case element_type::BOOL:
        return expect(bool(value.get_bool()) ? "true" : "false");
    default: {
        // Rare in the todo file: nested values and other numbers as the
        // writer writes what was read of them.
        JsonTextWriter writer(JsonTextWriter::Style::compact);
        writer.value(SimdjsonValues::value(value));
        return expect(writer.take());
    }
    }
}
