#pragma once

#include "TodoItem.h"
#include "ui/PlannerStyle.h"

#include <QWidget>

#include <functional>

class QLabel;
class TodoListModel;
class TodoListView;
class TodoStore;

// A whole list of todos in a small window over a planner screen: the todos
// "+N" leaves out (a day's, or a part of a day's), or those left behind on
// earlier days. Its rows work as on the list screen: the heart completes or
// reopens, the title opens the editor (the list closes first), the "xmark"
// deletes. It follows the store while open. Escape or a click outside
// closes it. Main thread only; the store outlives it.
class TodoListPopup : public QWidget
{
    Q_OBJECT

public:
    static constexpr double width = 300;
    static constexpr double maximumHeight = 360;
    static constexpr double cornerRadius = 14;

    using Items = std::function<QList<TodoItem>()>;

    TodoListPopup(TodoStore &store, std::function<void(const TodoItem &)> onEdit, QWidget *parent);

    void setPlannerStyle(const PlannerStyle &style);
    // Opens under `anchor` (above it when the screen has no room below),
    // titled `title`, listing what `items` gives now and after every change
    // of the store.
    void present(const QString &title, Items items, const QWidget &anchor);

    QString title() const;
    TodoListView &listView() const { return *m_list; }
    const TodoListModel &model() const { return *m_model; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();

    TodoStore &m_store;
    std::function<void(const TodoItem &)> m_onEdit;
    PlannerStyle m_style;
    Items m_items;
    QLabel *m_title;
    TodoListModel *m_model;
    TodoListView *m_list;
};
