#include "SimdjsonValues_p.h"

#include "JsonNesting.h"

#include <algorithm>
#include <cmath>

namespace SimdjsonValues {

simdjson::dom::element parse(simdjson::dom::parser &parser, const QByteArray &json)
{
    // Nothing we write nests deeper; a deeper text is refused before any of
    // it is turned into values. The parser counts a value inside the
    // deepest array or object as one level more.
    const size_t capacity = std::max<size_t>(static_cast<size_t>(json.size()), simdjson::dom::MINIMAL_DOCUMENT_CAPACITY);
    if (const auto error = parser.allocate(capacity, JsonNesting::maximumDocumentDepth + 1))
        throw TodoCodingError(QStringLiteral("Cannot read JSON: %1").arg(QLatin1StringView(simdjson::error_message(error))));
    simdjson::dom::element root;
    if (const auto error = parser.parse(json.constData(), static_cast<size_t>(json.size())).get(root))
        throw TodoCodingError(QStringLiteral("The data is not valid JSON: %1").arg(QLatin1StringView(simdjson::error_message(error))));
    return root;
}

QString string(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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
    case element_type::STRING: return string(std::string_view(element.get_string()));
    case element_type::ARRAY: {
        TodoJSONValue::Array values;
        for (simdjson::dom::element child : simdjson::dom::array(element.get_array()))
            values.append(value(child));
        return values;
    }
    case element_type::OBJECT: {
        TodoJSONValue::Object values;
        for (const simdjson::dom::key_value_pair member : simdjson::dom::object(element.get_object()))
            values.insert(string(member.key), value(member.value));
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
    default:
        return {value(element), std::nullopt};
    }
}

TodoItem item(simdjson::dom::object object, const TodoDateCoding &dates)
{
    TodoItemCoding::ItemReader reader(dates);
    for (const simdjson::dom::key_value_pair member : object)
        reader.member(member.key, inputValue(member.value));
    return reader.finish();
}

} // namespace SimdjsonValues
