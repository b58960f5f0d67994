#pragma once

// The desktop program's own objects in a benchmark's process, on the private
// X server with folders of the run's own, and the minimal window they are
// timed against. Header-only, for the benchmarks that drive the program in
// process.

#include "FileTodoRepository.h"
#include "PrivateXServer.h"
#include "model/TodoStore.h"
#include "shell/WidgetController.h"

#include <QEventLoop>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace InProcessDesktop {

// Qt on the private X server, the program's settings and data in `folder`,
// and nothing that would reach outside the run (phone sync, global keys).
inline void useFolder(const QTemporaryDir &folder)
{
    qputenv("DISPLAY", QByteArray::fromStdString(PrivateXServer::server().display()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_CONFIG_HOME", folder.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP", "1");
    qputenv("ZEDAZUR_DISABLE_GLOBAL_MONITOR", "1");
}

// The program's store over `items`, saved first to a todo file in `folder`.
inline std::unique_ptr<TodoStore> storeOf(const QList<TodoItem> &items, const QTemporaryDir &folder)
{
    const QString file = folder.filePath(QStringLiteral("todos.json"));
    FileTodoRepository(file).save(items);
    return std::make_unique<TodoStore>(FileTodoRepository(file));
}

// The desktop widget over `store`, shown, with its appearance kept in `folder`.
inline std::unique_ptr<WidgetController> shownController(TodoStore &store, const QTemporaryDir &folder)
{
    WidgetController::Options options;
    options.appearance = std::make_unique<TodoAppearanceStore>(
        std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.conf")), QSettings::IniFormat));
    auto controller = std::make_unique<WidgetController>(store, std::move(options));
    controller->show();
    return controller;
}

// Lets the program finish what a step started (first frames, delayed
// closes, timers), waiting rather than spinning.
inline void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The yardstick: a frameless, translucent window of the timed window's
// place and size painting a rounded white card, shown the same way.
class MinimalCardWindow : public QWidget
{
public:
    MinimalCardWindow(Qt::WindowFlags flags, const QRect &geometry, double cornerRadius)
        : QWidget(nullptr, flags | Qt::FramelessWindowHint), m_cornerRadius(cornerRadius)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setGeometry(geometry);
    }

    // In front, with the keyboard focus.
    void present()
    {
        show();
        raise();
        activateWindow();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_cornerRadius, m_cornerRadius);
    }

private:
    double m_cornerRadius;
};

} // namespace InProcessDesktop
