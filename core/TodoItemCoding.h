#pragma once

#include "TodoDateCoding.h"
#include "TodoItem.h"

#include <QJsonObject>

// The JSON object form of a todo, shared by every carrier of items (the todo
// file, sync messages, the widget snapshot); each carrier brings its own
// date coding. Reading is lenient: missing keys get defaults, unknown keys go
// to extraFields. A hard error throws TodoCodingError.
namespace TodoItemCoding {

TodoItem decode(const QJsonObject &object, const TodoDateCoding &dates = TodoDateCoding::todoFile());
QJsonObject encode(const TodoItem &item, const TodoDateCoding &dates = TodoDateCoding::todoFile());

} // namespace TodoItemCoding
