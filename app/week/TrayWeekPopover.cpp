#include "week/TrayWeekPopover.h"

#include "week/TrayWeekView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>

TrayWeekPopover::TrayWeekPopover(TrayWeekView *view, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), m_view(view)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("주간 일정"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

QRect TrayWeekPopover::frame(const std::optional<QRect> &anchor, QSize size, const QRect &available)
{
    QRect result(QPoint(0, 0), size);
    if (anchor && anchor->isValid()) {
        result.moveLeft(anchor->center().x() - size.width() / 2);
        const bool trayAtBottom = anchor->center().y() > available.center().y();
        if (trayAtBottom)
            result.moveBottom(anchor->top() - 1 - anchorGap);
        else
            result.moveTop(anchor->bottom() + 1 + anchorGap);
    } else {
        result.moveTopRight(QPoint(available.right() - cornerInset, available.top() + cornerInset));
    }
    const auto clampInto = [](int start, int length, int low, int high) {
        return std::clamp(start, low, std::max(low, high - length + 1));
    };
    result.moveLeft(clampInto(result.left(), result.width(), available.left(), available.right()));
    result.moveTop(clampInto(result.top(), result.height(), available.top(), available.bottom()));
    return result;
}

void TrayWeekPopover::present(QSize size, const std::optional<QRect> &anchor, const QRect &available)
{
    m_anchor = anchor;
    setGeometry(frame(anchor, size, available));
    show();
    raise();
    activateWindow();
}

void TrayWeekPopover::mousePressEvent(QMouseEvent *event)
{
    // A press outside closes the pop-up; on the tray icon it must not reach
    // the icon as well, or the icon would open it again.
    event->accept();
    if (rect().contains(event->position().toPoint()))
        return;
    setAttribute(Qt::WA_NoMouseReplay, m_anchor && m_anchor->contains(event->globalPosition().toPoint()));
    // Hidden rather than closed: closing would destroy the native window,
    // and the next opening would have to make it again.
    hide();
}

void TrayWeekPopover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TrayWeekPopover::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    Q_EMIT didClose();
}
