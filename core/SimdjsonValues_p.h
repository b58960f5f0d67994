#pragma once

// Private to the core library: turns parsed simdjson values into ours, so the
// parser's heavy header stays out of the public ones.

#include "TodoCodingError.h"
#include "TodoItemCoding.h"
#include "WrittenLayout_p.h"

#include <simdjson.h>

namespace SimdjsonValues {

// The whole text parsed; every JSON number is accepted (integers beyond 64
// bits read as the nearest binary64) except those beyond binary64's range.
// Throws TodoCodingError naming the parser's complaint. `parser` must outlive
// the returned element.
simdjson::dom::element parse(simdjson::dom::parser &parser, QByteArrayView json);
// parse() of `json` from `start`, reading it in place when the array has the
// parser's padding spare after its end (see FileSystem::readIfExists)
// instead of copying it first.
simdjson::dom::element parse(simdjson::dom::parser &parser, QByteArray json, qsizetype start);

TodoJSONValue value(simdjson::dom::element element);
TodoItemCoding::InputValue inputValue(simdjson::dom::element element);
// One item object read with the item coding; throws TodoCodingError.
TodoItem item(simdjson::dom::object object, const TodoDateCoding &dates);
// item(), following its text with `layout`: the range is where the text
// lies when it is exactly what the writer writes for the item.
std::pair<TodoItem, std::optional<TextRange>> item(simdjson::dom::object object, const TodoDateCoding &dates,
                                                   WrittenLayout &layout);

} // namespace SimdjsonValues
