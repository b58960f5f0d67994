// The tray's week popover with 10,000 todos (36 of them in this week), in
// the program's own process on a private Xvfb with a stand-alone tray:
// - the tray click (the icon's activation signal, as a click sends it) to
//   the popover's first painted frame, for the first opening (the window,
//   the view and its columns are made) and later ones, next to showing a
//   minimal Qt pop-up window of the same size the same way;
// - a change the sync server hands the store (one todo of this week
//   completed or reopened) until the open popover has painted it again.
//
// A frame counts as painted once a paint event of the window has run and
// the X server has answered a round trip after it.
#include "InProcessDesktop.h"
#include "LocalDay.h"
#include "week/TrayWeekPopover.h"
#include "week/TrayWeekView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

constexpr int todoCount = 10000;
constexpr int thisWeekEvery = 278; // 36 of 10,000

// Notes when a paint event of a widget in the watched window has finished.
class WindowPaintWatcher : public QObject
{
public:
    explicit WindowPaintWatcher(std::function<bool(QWidget &)> inWindow) : m_inWindow(std::move(inWindow))
    {
        qApp->installEventFilter(this);
    }
    ~WindowPaintWatcher() override { qApp->removeEventFilter(this); }
    bool painted = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && m_inWindow(*static_cast<QWidget *>(watched)))
            // After the whole repaint of the window: a queued call.
            QMetaObject::invokeMethod(this, [this] { painted = true; }, Qt::QueuedConnection);
        return false;
    }

private:
    std::function<bool(QWidget &)> m_inWindow;
};

// Runs `action` and the event loop until the window has painted; the time
// in seconds.
double untilPainted(const std::function<bool(QWidget &)> &inWindow, const std::function<void()> &action)
{
    QElapsedTimer started;
    started.start();
    WindowPaintWatcher watcher(inWindow);
    action();
    while (!watcher.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QGuiApplication::sync();
    return started.nsecsElapsed() / 1e9;
}

bool isInPopover(QWidget &widget)
{
    return qobject_cast<TrayWeekPopover *>(widget.window()) != nullptr;
}

void settle(int milliseconds = 500) { InProcessDesktop::settle(milliseconds); }

struct Fixture {
    Fixture()
    {
        InProcessDesktop::useFolder(folder);
        tray = PrivateXServer::spawn({"trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel", "--width",
                                      "120", "--height", "24", "--SetDockType", "true"},
                                     {"DISPLAY=" + PrivateXServer::server().display()});
        static int argc = 1;
        static char name[] = "week-bench";
        static char *argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
        const QDate monday = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
        QList<TodoItem> items;
        for (int index = 0; index < todoCount; ++index) {
            TodoItem item({.id = QUuid::createUuid(),
                           .title = QStringLiteral("할 일 목록의 %1번째 항목, 조금 긴 제목으로").arg(index),
                           .isCompleted = index % 10 == 0,
                           .createdAt = 10.0});
            // This week's todos spread over its days; the rest over the
            // past year, or undated.
            if (index % thisWeekEvery == 0)
                item.scheduledDate = monday.addDays(index / thisWeekEvery % 7).toString(Qt::ISODate);
            else if (index % 3 == 0)
                item.scheduledDate = monday.addDays(-7 - index % 365).toString(Qt::ISODate);
            items.append(item);
        }
        store = InProcessDesktop::storeOf(items, folder);
        controller = InProcessDesktop::shownController(*store, folder);
        QElapsedTimer waiting;
        waiting.start();
        while (!controller->trayIcon() && waiting.elapsed() < 20000)
            settle(50);
        settle();
    }

    // The tray icon's left click, as Qt reports it.
    void clickTray() { Q_EMIT controller->trayIcon()->activated(QSystemTrayIcon::Trigger); }

    QTemporaryDir folder;
    pid_t tray = 0;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<TodoStore> store;
    std::unique_ptr<WidgetController> controller;
};

// Never destroyed: Qt's objects must not outlive its own statics at exit.
// The X server (a static of its own) is still stopped, and the tray with it.
Fixture &fixture()
{
    static Fixture *instance = new Fixture;
    return *instance;
}

// The yardstick: a pop-up of the popover's place and size.
class MinimalPopup : public InProcessDesktop::MinimalCardWindow
{
public:
    MinimalPopup() : MinimalCardWindow(Qt::Popup | Qt::NoDropShadowWindowHint, QRect(940, 31, 980, 238), 16) {}
};

void BM_PopoverFirstOpening(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        if (!f.controller->trayIcon()) {
            state.SkipWithError("no tray icon: is trayer installed?");
            return;
        }
        if (f.controller->trayWeekPopover()) {
            state.SkipWithError("the popover exists already: run this benchmark first, once");
            return;
        }
        state.SetIterationTime(untilPainted(isInPopover, [&] { f.clickTray(); }));
    }
    settle();
}
BENCHMARK(BM_PopoverFirstOpening)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MinimalPopupFirstShow(benchmark::State &state)
{
    fixture();
    for (auto _ : state) {
        MinimalPopup *popup = nullptr;
        state.SetIterationTime(untilPainted([&](QWidget &widget) { return widget.window() == popup; }, [&] {
            popup = new MinimalPopup;
            popup->present();
        }));
        delete popup;
        settle(200);
    }
}
BENCHMARK(BM_MinimalPopupFirstShow)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_PopoverLaterOpening(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.controller->trayIcon()) {
        state.SkipWithError("no tray icon: is trayer installed?");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (f.controller->trayWeekPopover() && f.controller->trayWeekPopover()->isVisible())
            f.clickTray();
        settle();
        state.ResumeTiming();
        state.SetIterationTime(untilPainted(isInPopover, [&] { f.clickTray(); }));
    }
}
BENCHMARK(BM_PopoverLaterOpening)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_MinimalPopupLaterShow(benchmark::State &state)
{
    fixture();
    MinimalPopup popup;
    popup.present();
    settle();
    for (auto _ : state) {
        state.PauseTiming();
        popup.hide();
        settle();
        state.ResumeTiming();
        state.SetIterationTime(untilPainted([&](QWidget &widget) { return widget.window() == &popup; }, [&] { popup.present(); }));
    }
}
BENCHMARK(BM_MinimalPopupLaterShow)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_ChangeElsewhereRedrawsTheOpenPopover(benchmark::State &state)
{
    Fixture &f = fixture();
    if (!f.controller->trayIcon()) {
        state.SkipWithError("no tray icon: is trayer installed?");
        return;
    }
    if (!f.controller->trayWeekPopover() || !f.controller->trayWeekPopover()->isVisible())
        f.clickTray();
    settle();
    QList<QUuid> thisWeek;
    for (int day = 0; day < 7; ++day) {
        for (const TodoItem &item : f.controller->trayWeekPopover()->view().week().items(day))
            thisWeek.append(item.id);
    }
    int step = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The sync server's list: one of this week's todos completed or reopened.
        QList<TodoItem> items = f.store->state().items;
        const QUuid id = thisWeek[step++ % thisWeek.size()];
        const auto index = std::find_if(items.begin(), items.end(), [&](const TodoItem &item) { return item.id == id; }) - items.begin();
        items[index].isCompleted = !items[index].isCompleted;
        state.ResumeTiming();
        state.SetIterationTime(untilPainted(isInPopover, [&] { f.store->applyLocalSyncItems(items); }));
    }
}
BENCHMARK(BM_ChangeElsewhereRedrawsTheOpenPopover)->UseManualTime()->Iterations(30)->Unit(benchmark::kMillisecond);

} // namespace
