#pragma once

#include "TodoItem.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QUuid>

#include <optional>

// The lines of the todo list screen, from the store's todos less the archived
// ones: the "all done" line when nothing is open but something is
// completed, every open todo in the store's order, then the completed
// heading ("완료 N개") and the first five completed todos (or all of them,
// for a whole day's list).
//
// update() tells the view only what changed (rows removed, rows inserted,
// lines whose todo changed), so one edit in a list of thousands redraws one
// or two lines. Main thread only.
class TodoListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum class Kind { allDoneLine, openTodo, completedHeading, completedTodo };
    enum Role { KindRole = Qt::UserRole + 1, IdRole };

    // How many completed todos the list screen shows; allCompleted: all.
    static constexpr qsizetype shownCompletedCount = 5;
    static constexpr qsizetype allCompleted = -1;

    explicit TodoListModel(QObject *parent = nullptr);
    TodoListModel(qsizetype completedShown, QObject *parent);

    // Takes the store's list (TodoState::items) as it is; the model keeps a
    // shared copy of it.
    void update(const QList<TodoItem> &storedItems);

    qsizetype openCount() const { return m_openCount; }
    qsizetype completedCount() const { return m_completedCount; }
    Kind kind(int row) const { return m_lines[row].kind; }
    // The line's todo; only for the two todo kinds.
    const TodoItem &item(int row) const { return m_items[m_lines[row].itemIndex]; }
    bool isTodo(int row) const;
    // The row of a todo's line, -1 when it has none.
    int rowOf(const QUuid &id) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Line {
        Kind kind;
        qsizetype itemIndex; // into m_items; -1 for the other kinds
        // Identity across updates: the kind and the todo's id.
        friend bool operator==(const Line &, const Line &) = default;
    };
    struct Key {
        Kind kind;
        QUuid id;
        friend bool operator==(const Key &, const Key &) = default;
        friend size_t qHash(const Key &key, size_t seed = 0) { return qHashMulti(seed, int(key.kind), key.id); }
    };

    Key keyOf(const QList<Line> &lines, const QList<TodoItem> &items, int row) const;
    // For each new line, the old line it continues, -1 for a new one; none
    // when the kept lines are in another order.
    std::optional<QList<int>> matchLines(const QList<Line> &lines, const QList<TodoItem> &items) const;
    QString accessibleText(int row) const;

    // The list given last, shared with the store's; lines index into it.
    QList<TodoItem> m_items;
    QList<Line> m_lines;
    qsizetype m_openCount = 0;
    qsizetype m_completedCount = 0;
    qsizetype m_completedShown = shownCompletedCount;
};
