#include "settings/SettingsWindow.h"

#include "settings/AppearanceSettingsView.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

SettingsWindow::SettingsWindow(AppearanceSettingsView *view, QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      m_view(view)
{
    setWindowTitle(QStringLiteral("설정"));
    setFixedSize(contentSize);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
}

void SettingsWindow::present()
{
    if (!m_hasBeenPlaced) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect frame(QPoint(), contentSize);
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        m_hasBeenPlaced = true;
    }
    show();
    raise();
    activateWindow();
    m_view->setFocus(Qt::ActiveWindowFocusReason);
}

void SettingsWindow::showEvent(QShowEvent *event)
{
    // The login entry may have been changed by the desktop's own settings.
    m_view->refreshAutostart();
    QWidget::showEvent(event);
}

void SettingsWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}
