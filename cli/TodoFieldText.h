#pragma once

#include "TodoItemField.h"

#include <QDate>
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
// The todo's reminders ("10분 전, 마감일 아침") and how it repeats ("매주 월 ·
// 5번 남음"); empty when it has none.
QString reminders(const TodoItem &item);
QString repeat(const TodoItem &item, QDate today = QDate::currentDate());

} // namespace TodoFieldText
