#include "TodoListModel.h"

#include "CompactTaskRow.h"

#include <QSet>

#include <algorithm>

#include <utility>

TodoListModel::TodoListModel(QObject *parent) : QAbstractListModel(parent) {}

bool TodoListModel::isTodo(int row) const
{
    const Kind k = m_lines[row].kind;
    return k == Kind::openTodo || k == Kind::completedTodo;
}

int TodoListModel::rowOf(const QUuid &id) const
{
    for (int row = 0; row < m_lines.size(); ++row) {
        if (isTodo(row) && m_items[m_lines[row].itemIndex].id == id)
            return row;
    }
    return -1;
}

TodoListModel::Key TodoListModel::keyOf(const QList<Line> &lines, const QList<TodoItem> &items, int row) const
{
    const Line &line = lines[row];
    return {line.kind, line.itemIndex < 0 ? QUuid() : items[line.itemIndex].id};
}

void TodoListModel::update(const QList<TodoItem> &visibleItems)
{
    // The new lines: open todos keep the store's order, completed ones after.
    QList<TodoItem> items;
    QList<Line> lines;
    qsizetype openCount = 0;
    qsizetype completedCount = 0;
    items.reserve(visibleItems.size());
    for (const TodoItem &item : visibleItems) {
        if (!item.isCompleted) {
            lines.append({Kind::openTodo, items.size()});
            items.append(item);
            ++openCount;
        }
    }
    for (const TodoItem &item : visibleItems) {
        if (item.isCompleted) {
            if (completedCount == 0) {
                if (openCount == 0)
                    lines.prepend({Kind::allDoneLine, -1});
                lines.append({Kind::completedHeading, -1});
            }
            if (completedCount < shownCompletedCount) {
                lines.append({Kind::completedTodo, items.size()});
                items.append(item);
            }
            ++completedCount;
        }
    }

    // Lines that went away, from the bottom up so rows stay valid.
    QSet<Key> newKeys;
    newKeys.reserve(lines.size());
    for (int row = 0; row < lines.size(); ++row)
        newKeys.insert(keyOf(lines, items, row));
    for (int row = int(m_lines.size()) - 1; row >= 0;) {
        if (newKeys.contains(keyOf(m_lines, m_items, row))) {
            --row;
            continue;
        }
        int first = row;
        while (first > 0 && !newKeys.contains(keyOf(m_lines, m_items, first - 1)))
            --first;
        beginRemoveRows({}, first, row);
        m_lines.remove(first, row - first + 1);
        endRemoveRows();
        row = first - 1;
    }

    // The kept lines must be in the same order as in the new list; a move
    // (a todo re-ordered by another program) resets the view instead.
    QSet<Key> oldKeys;
    oldKeys.reserve(m_lines.size());
    QList<Key> kept;
    for (int row = 0; row < m_lines.size(); ++row) {
        oldKeys.insert(keyOf(m_lines, m_items, row));
        kept.append(keyOf(m_lines, m_items, row));
    }
    QList<Key> keptInNewOrder;
    for (int row = 0; row < lines.size(); ++row) {
        const Key key = keyOf(lines, items, row);
        if (oldKeys.contains(key))
            keptInNewOrder.append(key);
    }
    if (kept != keptInNewOrder) {
        beginResetModel();
        m_items = std::move(items);
        m_lines = std::move(lines);
        m_openCount = openCount;
        m_completedCount = completedCount;
        endResetModel();
        return;
    }

    // The kept lines take their new todo first, so the view never reads a
    // line pointing into the old list; then the new lines go in, in runs.
    const QList<TodoItem> oldItems = std::exchange(m_items, std::move(items));
    const bool countsChanged = m_openCount != openCount || m_completedCount != completedCount;
    m_openCount = openCount;
    m_completedCount = completedCount;
    QList<bool> changed(lines.size(), false);
    for (int row = 0, keptRow = 0; row < lines.size(); ++row) {
        if (!oldKeys.contains(keyOf(lines, m_items, row)))
            continue;
        const Line &old = m_lines[keptRow];
        changed[row] = old.itemIndex < 0 ? countsChanged : !(oldItems[old.itemIndex] == m_items[lines[row].itemIndex]);
        m_lines[keptRow++] = lines[row];
    }
    for (int row = 0; row < lines.size();) {
        if (oldKeys.contains(keyOf(lines, m_items, row))) {
            ++row;
            continue;
        }
        int last = row;
        while (last + 1 < lines.size() && !oldKeys.contains(keyOf(lines, m_items, last + 1)))
            ++last;
        beginInsertRows({}, row, last);
        m_lines.insert(row, last - row + 1, Line{Kind::allDoneLine, -1});
        std::copy(lines.begin() + row, lines.begin() + last + 1, m_lines.begin() + row);
        endInsertRows();
        row = last + 1;
    }
    for (int row = 0; row < changed.size(); ++row) {
        if (!changed[row])
            continue;
        int last = row;
        while (last + 1 < changed.size() && changed[last + 1])
            ++last;
        Q_EMIT dataChanged(index(row), index(last));
        row = last;
    }
}

int TodoListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QString TodoListModel::accessibleText(int row) const
{
    switch (m_lines[row].kind) {
    case Kind::allDoneLine: return QStringLiteral("오늘 할 일을 모두 마쳤어요 ♡");
    case Kind::completedHeading: return QStringLiteral("완료 %1개").arg(m_completedCount);
    case Kind::openTodo:
    case Kind::completedTodo: {
        const TodoItem &todo = item(row);
        QString text = todo.title;
        if (const std::optional<QString> detail = CompactTaskRow::detailText(todo))
            text += QStringLiteral(", ") + *detail;
        text += todo.isCompleted ? QStringLiteral(", 완료") : QStringLiteral(", 할 일");
        return text;
    }
    }
    return {};
}

QVariant TodoListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    const int row = index.row();
    switch (role) {
    case KindRole: return int(m_lines[row].kind);
    case IdRole: return isTodo(row) ? QVariant(item(row).id) : QVariant();
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: return accessibleText(row);
    case Qt::ToolTipRole: return isTodo(row) ? QVariant(item(row).title) : QVariant();
    default: return {};
    }
}

Qt::ItemFlags TodoListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (!isTodo(index.row()))
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
