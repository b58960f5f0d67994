#include "TodoListView.h"

#include "LocalDay.h"
#include "TodoFieldText.h"

#include <QLocale>

using Role = TerminalStyle::Role;

QString TodoListView::shortID(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().left(8);
}

QStringList TodoListView::lines(const QList<TodoQuery::Group> &groups) const
{
    qsizetype count = 0;
    for (const TodoQuery::Group &group : groups)
        count += group.items.size();
    const int width = int(QString::number(count).size());
    QStringList result;
    result.reserve(count + groups.size());
    int number = 0;
    for (const TodoQuery::Group &group : groups) {
        if (group.kind != TodoQuery::Group::Kind::all)
            result.append(heading(group));
        for (const TodoItem *item : group.items)
            result.append(line(++number, width, *item));
    }
    return result;
}

QString TodoListView::line(int number, int numberWidth, const TodoItem &item) const
{
    // Appended piece by piece: a long listing formats thousands of lines.
    QString text;
    text.reserve(96 + item.title.size());
    text += m_style.paint(QString::number(number).rightJustified(numberWidth), Role::number);
    text += QLatin1String("  ");
    text += m_style.paint(shortID(item.id), Role::identifier);
    text += QLatin1String("  ");
    text += item.isCompleted ? m_style.paint(QStringLiteral("[x]"), Role::completed) : QStringLiteral("[ ]");
    text += u' ';
    text += item.title;
    appendDetails(text, item);
    return text;
}

QString TodoListView::heading(const TodoQuery::Group &group) const
{
    if (group.kind == TodoQuery::Group::Kind::overdue)
        return m_style.paint(QStringLiteral("마감 지남"), Role::overdue);
    const QString name = QLocale(QLocale::Korean).toString(group.day, QStringLiteral("M월 d일 dddd"));
    return group.day == m_today ? m_style.paint(name + QStringLiteral(" (오늘)"), Role::today)
                                : m_style.paint(name, Role::heading);
}

void TodoListView::appendDetails(QString &text, const TodoItem &item) const
{
    bool first = true;
    const auto part = [&text, &first](const QString &piece) {
        text += first ? QStringLiteral("  · ") : QStringLiteral(" · ");
        text += piece;
        first = false;
    };
    if (item.scheduledDate) {
        part(item.startMinute ? *item.scheduledDate + u' ' + LocalDay::timeLabel(*item.startMinute) : *item.scheduledDate);
    } else if (item.startMinute) {
        part(LocalDay::timeLabel(*item.startMinute));
    }
    if (item.deadlineDate) {
        part(TodoQuery::isOverdue(item, m_today)
                 ? m_style.paint(QStringLiteral("마감 %1 지남!").arg(*item.deadlineDate), Role::overdue)
                 : QStringLiteral("마감 %1").arg(*item.deadlineDate));
    }
    if (item.priority != TodoPriority::normal)
        part(label(item.priority));
    part(label(item.category));
    if (item.project && !item.project->isEmpty())
        part(u'#' + *item.project);
    if (item.isPinned)
        part(QStringLiteral("고정"));
    if (const QString repeat = TodoFieldText::repeat(item, m_today); !repeat.isEmpty())
        part(repeat);
    if (const QString reminders = TodoFieldText::reminders(item); !reminders.isEmpty())
        part(QStringLiteral("알림 ") + reminders);
}
