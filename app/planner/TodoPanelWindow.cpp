#include "planner/TodoPanelWindow.h"

#include "ui/X11WindowHints.h"

#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

TodoPanelWindow::TodoPanelWindow(QWidget *content, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      m_content(content)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(QStringLiteral("Zedazur 플래너"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The controller sizes the window by its section; what the content
    // would need at least never makes it larger.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(content);
}

void TodoPanelWindow::present()
{
    winId(); // the native window, so it carries its hints before it is mapped
    X11WindowHints::showOnAllWorkspacesWithoutTaskbarEntry(*windowHandle());
    show();
    raise();
    activateWindow();
}

void TodoPanelWindow::mousePressEvent(QMouseEvent *event)
{
    // Presses no control took reach the window: its background.
    if (event->button() == Qt::LeftButton)
        m_grab = event->globalPosition() - QPointF(pos());
    event->accept();
}

void TodoPanelWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_grab)
        move((event->globalPosition() - *m_grab).toPoint());
}

void TodoPanelWindow::mouseReleaseEvent(QMouseEvent *)
{
    m_grab.reset();
}
