#include "SimdjsonValues_p.h"

#include "JsonNesting.h"
#include "Utf8Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

namespace {

bool isNumberCharacter(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

// An integer literal (sign and digits, no leading zeros) outside both the
// signed and the unsigned 64-bit ranges.
bool isBeyond64Bits(QByteArrayView literal)
{
    const bool negative = literal.startsWith('-');
    const QByteArrayView digits = negative ? literal.sliced(1) : literal;
    const QByteArrayView limit = negative ? QByteArrayView("9223372036854775808") : QByteArrayView("18446744073709551615");
    return digits.size() > limit.size() || (digits.size() == limit.size() && digits.compare(limit) > 0);
}

// The value of the four hexadecimal digits at `at`; -1 when they are not.
int hexQuad(QByteArrayView json, qsizetype at)
{
    if (at + 4 > json.size())
        return -1;
    const QByteArrayView digits = json.sliced(at, 4);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        return -1;
    return digits.toByteArray().toInt(nullptr, 16);
}

bool isHighSurrogate(int unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool isLowSurrogate(int unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// What the parser refuses though JSON's grammar allows it and other writers
// produce it, rewritten as it accepts it; none when the text holds nothing of
// the kind:
// - An integer literal beyond 64 bits (1e20 written as
//   100000000000000000000) gets ".0" and reads as the nearest binary64,
//   like any other number.
// - A \u escape of a lone UTF-16 surrogate (text another program cut inside
//   a pair) becomes \uFFFD, so that one character is lost, not the file.
std::optional<QByteArray> acceptedText(QByteArrayView json)
{
    QByteArray out;
    bool changed = false;
    bool inString = false;
    for (qsizetype i = 0; i < json.size();) {
        const char c = json[i];
        if (inString && c == '\\' && i + 1 < json.size() && json[i + 1] == 'u') {
            const int unit = hexQuad(json, i + 2);
            const bool paired = isHighSurrogate(unit) && json.sliced(i + 6).startsWith("\\u")
                && isLowSurrogate(hexQuad(json, i + 8));
            const qsizetype length = paired ? 12 : 6;
            if (!paired && (isHighSurrogate(unit) || isLowSurrogate(unit))) {
                out.append("\\uFFFD");
                changed = true;
            } else {
                out.append(json.sliced(i, std::min(length, json.size() - i)));
            }
            i += length;
            continue;
        }
        if (inString || c == '"') {
            const bool escaped = inString && c == '\\' && i + 1 < json.size();
            inString = c == '"' ? !inString : inString;
            out.append(json.sliced(i, escaped ? 2 : 1));
            i += escaped ? 2 : 1;
            continue;
        }
        if (c != '-' && (c < '0' || c > '9')) {
            out.append(c);
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < json.size() && isNumberCharacter(json[end]))
            ++end;
        const QByteArrayView token = json.sliced(i, end - i);
        out.append(token);
        if (!token.contains('.') && !token.contains('e') && !token.contains('E') && isBeyond64Bits(token)) {
            out.append(".0");
            changed = true;
        }
        i = end;
    }
    return changed ? std::optional(out) : std::nullopt;
}

} // namespace

namespace SimdjsonValues {

namespace {

simdjson::dom::element parse(simdjson::dom::parser &parser, QByteArrayView json, bool padded)
{
    // Nothing we write nests deeper; a deeper text is refused before any of
    // it is turned into values. The parser counts a value inside the
    // deepest array or object as one level more.
    const size_t capacity = std::max<size_t>(static_cast<size_t>(json.size()), simdjson::dom::MINIMAL_DOCUMENT_CAPACITY);
    if (const auto error = parser.allocate(capacity, JsonNesting::maximumDocumentDepth + 1))
        throw TodoCodingError(QStringLiteral("Cannot read JSON: %1").arg(QLatin1StringView(simdjson::error_message(error))));
    simdjson::dom::element root;
    auto error = parser.parse(json.data(), static_cast<size_t>(json.size()), !padded).get(root);
    if (error == simdjson::NUMBER_ERROR || error == simdjson::STRING_ERROR) {
        // Rare, so the text is scanned a second time only here.
        if (const std::optional<QByteArray> accepted = acceptedText(json))
            error = parser.parse(accepted->constData(), static_cast<size_t>(accepted->size())).get(root);
    }
    if (error)
        throw TodoCodingError(QStringLiteral("The data is not valid JSON: %1").arg(QLatin1StringView(simdjson::error_message(error))));
    return root;
}

} // namespace

simdjson::dom::element parse(simdjson::dom::parser &parser, QByteArrayView json)
{
    return parse(parser, json, false);
}

simdjson::dom::element parse(simdjson::dom::parser &parser, QByteArray json, qsizetype start)
{
    // A shared copy: data_ptr() is only offered on a writable array.
    const bool padded = json.data_ptr().freeSpaceAtEnd() >= static_cast<qsizetype>(simdjson::SIMDJSON_PADDING);
    return parse(parser, QByteArrayView(json).sliced(start), padded);
}

TodoJSONValue value(simdjson::dom::element element)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::NULL_VALUE: return {};
    case element_type::BOOL: return bool(element.get_bool());
    case element_type::INT64: return double(int64_t(element.get_int64()));
    case element_type::UINT64: return double(uint64_t(element.get_uint64()));
    case element_type::DOUBLE: return double(element.get_double());
    case element_type::STRING: return Utf8Text::decoded(element.get_string());
    case element_type::ARRAY: {
        TodoJSONValue::Array values;
        for (simdjson::dom::element child : simdjson::dom::array(element.get_array()))
            values.append(value(child));
        return values;
    }
    case element_type::OBJECT: {
        TodoJSONValue::Object values;
        for (const simdjson::dom::key_value_pair member : simdjson::dom::object(element.get_object()))
            values.insert(Utf8Text::decoded(member.key), value(member.value));
        return values;
    }
    }
    throw TodoCodingError(QStringLiteral("Unsupported JSON value"));
}

TodoItemCoding::InputValue inputValue(simdjson::dom::element element)
{
    using simdjson::dom::element_type;
    switch (element.type()) {
    case element_type::INT64: {
        const int64_t integer = element.get_int64();
        return {double(integer), qint64(integer)};
    }
    case element_type::UINT64: // only values beyond the signed range land here
        return {double(uint64_t(element.get_uint64())), std::nullopt};
    case element_type::DOUBLE: {
        const double number = element.get_double();
        const bool whole = std::trunc(number) == number && number >= -0x1p63 && number < 0x1p63;
        return {number, whole ? std::optional(qint64(number)) : std::nullopt};
    }
    case element_type::STRING:
        return {QString(), std::nullopt, std::string_view(element.get_string())};
    default:
        return {value(element), std::nullopt};
    }
}

namespace {

TodoItem readItem(simdjson::dom::object object, const TodoDateCoding &dates, WrittenLayout *layout,
                  std::optional<TextRange> *writtenText)
{
    TodoItemCoding::ItemReader reader(dates);
    if (layout)
        layout->beginItem();
    for (const simdjson::dom::key_value_pair member : object) {
        reader.member(member.key, inputValue(member.value));
        if (layout)
            layout->member(member.key, member.value);
    }
    TodoItem item = reader.finish();
    if (layout) {
        *writtenText = layout->endItem();
        if (*writtenText && !reader.readsAsWritten(item))
            writtenText->reset();
    }
    return item;
}

} // namespace

TodoItem item(simdjson::dom::object object, const TodoDateCoding &dates)
{
    return readItem(object, dates, nullptr, nullptr);
}

std::pair<TodoItem, std::optional<TextRange>> item(simdjson::dom::object object, const TodoDateCoding &dates,
                                                   WrittenLayout &layout)
{
    std::optional<TextRange> writtenText;
    TodoItem read = readItem(object, dates, &layout, &writtenText);
    return {std::move(read), writtenText};
}

} // namespace SimdjsonValues
