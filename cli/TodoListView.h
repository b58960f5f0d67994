#pragma once

#include "TerminalStyle.h"
#include "TodoQuery.h"

#include <QStringList>

// The text of a listing: one line per todo with its short number, the
// start of its id, a completion box, the title and its details, overdue
// deadlines marked; groups of the week view under a heading per day.
class TodoListView
{
public:
    TodoListView(const TerminalStyle &style, QDate today) : m_style(style), m_today(today) {}

    // Lines numbered from 1 in the order shown.
    QStringList lines(const QList<TodoQuery::Group> &groups) const;
    QString line(int number, int numberWidth, const TodoItem &item) const;

    // The first eight characters of the id, enough to type back.
    static QString shortID(const QUuid &id);

private:
    QString heading(const TodoQuery::Group &group) const;
    // "  · " and the details joined by " · ".
    void appendDetails(QString &text, const TodoItem &item) const;

    const TerminalStyle &m_style;
    QDate m_today;
};
