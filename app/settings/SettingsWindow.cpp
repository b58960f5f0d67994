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

void SettingsWindow::present(const std::optional<QRect> &beside)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!m_hasBeenPlaced && screen) {
        QRect frame(QPoint(), contentSize);
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    m_hasBeenPlaced = true;
    if (beside && screen && frameGeometry().intersects(*beside)) {
        constexpr int gap = 12;
        const QRect available = screen->availableGeometry();
        const QRect frame = frameGeometry();
        if (beside->left() - gap - frame.width() >= available.left())
            move(beside->left() - gap - frame.width(), std::max(available.top(), std::min(frame.top(), available.bottom() - frame.height())));
        else if (beside->right() + gap + frame.width() <= available.right())
            move(beside->right() + gap, std::max(available.top(), std::min(frame.top(), available.bottom() - frame.height())));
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
