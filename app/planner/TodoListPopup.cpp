#include "planner/TodoListPopup.h"

#include "model/TodoStore.h"
#include "planner/TodoListModel.h"
#include "planner/TodoListView.h"
#include "ui/RoundedCard.h"
#include "ui/TextColor.h"

#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TodoListPopup::TodoListPopup(TodoStore &store, std::function<void(const TodoItem &)> onEdit, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      m_store(store),
      m_onEdit(std::move(onEdit)),
      m_title(new QLabel(this)),
      m_model(new TodoListModel(TodoListModel::allCompleted, this)),
      m_list(new TodoListView(*m_model, m_style, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_list, 1);
    connect(m_list, &TodoListView::toggleRequested, this,
            [this](const QUuid &id, bool isCompleted) { m_store.setCompleted(id, isCompleted); });
    connect(m_list, &TodoListView::deleteRequested, this, [this](const QUuid &id) { m_store.remove(id); });
    connect(m_list, &TodoListView::editRequested, this, [this](const QUuid &id) {
        const int row = m_model->rowOf(id);
        if (row < 0)
            return;
        const TodoItem item = m_model->item(row);
        close();
        if (m_onEdit)
            m_onEdit(item);
    });
    connect(&m_store, &TodoStore::stateChanged, this, [this] {
        if (isVisible())
            refresh();
    });
}

void TodoListPopup::setPlannerStyle(const PlannerStyle &style)
{
    m_style = style;
    const int padding = style.pxRounded(10);
    layout()->setContentsMargins(padding, padding, padding, padding);
    layout()->setSpacing(style.pxRounded(6));
    m_title->setFont(style.font(13, QFont::ExtraBold));
    setTextColor(*m_title, style.palette.primaryText);
    m_list->setPlannerStyle(style);
    update();
}

void TodoListPopup::present(const QString &title, Items items, const QWidget &anchor)
{
    m_items = std::move(items);
    m_title->setText(title);
    setAccessibleName(title);
    setWindowTitle(title);
    refresh();

    const PlannerStyle &s = m_style;
    const int rows = std::max(1, m_model->rowCount());
    const int listHeight = rows * m_list->sizeHintForRow(0) + 2;
    const int height = std::min(s.pxRounded(maximumHeight),
                                layout()->contentsMargins().top() + m_title->sizeHint().height() + layout()->spacing() +
                                    listHeight + layout()->contentsMargins().bottom());
    QRect frame(anchor.mapToGlobal(QPoint(0, anchor.height())), QSize(s.pxRounded(width), height));
    if (const QScreen *screen = anchor.screen()) {
        const QRect available = screen->availableGeometry();
        if (frame.bottom() > available.bottom())
            frame.moveBottom(anchor.mapToGlobal(QPoint(0, 0)).y());
        frame.moveLeft(std::clamp(frame.left(), available.left(), std::max(available.left(), available.right() - frame.width())));
        frame.moveTop(std::clamp(frame.top(), available.top(), std::max(available.top(), available.bottom() - frame.height())));
    }
    setGeometry(frame);
    show();
    raise();
    m_list->setFocus(Qt::PopupFocusReason);
    if (m_model->rowCount() > 0 && !m_list->currentIndex().isValid())
        m_list->setCurrentIndex(m_model->index(0));
}

QString TodoListPopup::title() const
{
    return m_title->text();
}

void TodoListPopup::refresh()
{
    m_model->update(m_items ? m_items() : QList<TodoItem>());
}

void TodoListPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    shapeToRoundedCard(*this, m_style.px(cornerRadius));
}

void TodoListPopup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ThemePalette &palette = m_style.palette;
    paintRoundedCard(painter, rect(), palette.isDark ? palette.surface : QColor(Qt::white), palette.separator,
                     m_style.px(cornerRadius));
}
