#pragma once

#include "TodoCodingError.h"

#include <QUuid>

// A todo that no carrier writes, because the reader would refuse it or read
// it back as another todo (TodoItemCoding::unstorableReason). Thrown before
// anything is written; the description is Korean and names the todo.
class UnstorableTodoError : public TodoCodingError
{
public:
    UnstorableTodoError(const QUuid &id, const QString &title, const QString &reason)
        : TodoCodingError(QStringLiteral("할 일 「%1」(%2): %3 — 이대로 저장하면 할 일 파일을 다시 읽을 수 없어서 저장하지 않았어요")
                              .arg(title, id.toString(QUuid::WithoutBraces).toUpper().left(8), reason)),
          m_id(id)
    {
    }

    const QUuid &id() const { return m_id; }

private:
    QUuid m_id;
};
