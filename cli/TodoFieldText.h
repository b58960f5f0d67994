#pragma once

#include "TodoItemField.h"

#include <QString>

// How the tool names a todo's fields and shows their values: the words of
// `show`, shared by every command that tells what changed.
namespace TodoFieldText {

QString label(TodoItemField field);
// The value as one may read it ("없음" when absent); notes keep their lines.
QString value(const TodoItem &item, TodoItemField field);
// "제목: 값".
QString line(const TodoItem &item, TodoItemField field);
// An instant in the system zone, "yyyy-MM-dd HH:mm".
QString instant(Instant at);

} // namespace TodoFieldText
