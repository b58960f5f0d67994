#include "WidgetController.h"

#include "TodoTestSupport.h"
#include "WidgetGeometry.h"
#include "WidgetTestSupport.h"

#include <QMouseEvent>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>
#include <QWindow>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

// What the sync-manager factory was given, and how often it ran.
struct FactoryLog {
    int calls = 0;
    WidgetController::MobileSyncContext context;
    WidgetController::MobileSyncFactory factory()
    {
        return [this](const WidgetController::MobileSyncContext &given) {
            ++calls;
            context = given;
            return std::make_unique<QObject>();
        };
    }
};

class WidgetControllerTest : public ::testing::Test
{
protected:
    WidgetControllerTest()
    {
        environment.unset("ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP");
        environment.unset("ZEDAZUR_DISABLE_EVENT_MONITORS");
        environment.unset("ZEDAZUR_DISABLE_GLOBAL_MONITOR");
    }

    std::unique_ptr<WidgetController> makeController()
    {
        WidgetController::Options options;
        options.makeMobileSync = factory.factory();
        options.appearance = std::make_unique<TodoAppearanceStore>(
            std::make_unique<QSettings>(folder.path(QStringLiteral("settings.conf")), QSettings::IniFormat));
        options.coinFlip = coin.function();
        return std::make_unique<WidgetController>(store, std::move(options));
    }

    // show() closes the planner surfaces again on the next turn and 0.5 s
    // later; a test opening one waits for that first.
    static void settleAfterShow()
    {
        processEventsUntil([] { return false; }, WidgetController::secondSurfaceClose + 100ms);
    }

    void click(QWidget &widget, QPointF position)
    {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, position, position, widget.mapToGlobal(position), Qt::LeftButton, held,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&widget, &event);
        }
    }

    // First: the stores below need the application's event loop.
    QApplication &application = offscreenWidgetApplication();
    TestFolder folder;
    ScopedEnvironment environment;
    // Before the stores: the appearance store finds its picture folder there.
    const bool foldersRedirected = (redirectUserFolders(environment, folder), true);
    TodoStore store{FileTodoRepository(folder.todoFile())};
    FactoryLog factory;
    ScriptedCoin coin;
};

TEST_F(WidgetControllerTest, SyncManagerBootstrapFollowsTheFlag)
{
    // Given each value of ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP, the manager is made at creation unless it is exactly "1".
    struct Row {
        const char *name;
        std::optional<QByteArray> value;
        int callsAtCreation;
    };
    const Row rows[] = {
        {"unset", std::nullopt, 1},
        {"one", QByteArray("1"), 0},
        {"zero", QByteArray("0"), 1},
        {"true_is_not_one", QByteArray("true"), 1},
        {"one_with_space", QByteArray(" 1"), 1},
    };
    for (const Row &row : rows) {
        factory = {};
        ScopedEnvironment rowEnvironment;
        rowEnvironment.set("ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP", row.value);
        const auto controller = makeController();
        EXPECT_EQ(factory.calls, row.callsAtCreation) << row.name;
        QObject *manager = controller->mobileSync();
        EXPECT_NE(manager, nullptr) << row.name;
        EXPECT_EQ(controller->mobileSync(), manager) << row.name;
        EXPECT_EQ(factory.calls, 1) << row.name;
        EXPECT_EQ(factory.context.fileURL, folder.todoFile()) << row.name;
    }
}

TEST_F(WidgetControllerTest, NoFactoryMeansNoManager)
{
    // Given no sync-manager factory, the controller runs without phone sync.
    const auto controller = std::make_unique<WidgetController>(store);
    EXPECT_EQ(controller->mobileSync(), nullptr);
}

TEST_F(WidgetControllerTest, ServerWritesReachTheStoreOnTheMainThread)
{
    // Given a list handed over from another thread, the store adopts it on its own thread.
    const auto controller = makeController();
    QThread *stateThread = nullptr;
    QObject::connect(&store, &TodoStore::stateChanged, &store, [&] { stateThread = QThread::currentThread(); },
                     Qt::DirectConnection);
    const QList<TodoItem> written{makeTodo(QStringLiteral("휴대폰에서 추가"))};
    std::thread server([&] { factory.context.onTodosWritten(written); });
    server.join();
    EXPECT_TRUE(store.state().items.isEmpty()); // not before the main thread runs it
    ASSERT_TRUE(processEventsUntil([&] { return !store.state().items.isEmpty(); }, 2s));
    EXPECT_EQ(titles(store.state().items), QStringList{QStringLiteral("휴대폰에서 추가")});
    EXPECT_EQ(stateThread, QThread::currentThread());
}

TEST_F(WidgetControllerTest, ServerWritesAfterTheStoreIsGoneAreDropped)
{
    // Given a handler that outlives the store, calling it does nothing.
    std::function<void(const QList<TodoItem> &)> handler;
    {
        TodoStore shortLived{FileTodoRepository(folder.path(QStringLiteral("other.json")))};
        WidgetController::Options options;
        options.makeMobileSync = factory.factory();
        WidgetController controller(shortLived, std::move(options));
        handler = factory.context.onTodosWritten;
    }
    // A dangling store would show up here as a use after free in the
    // sanitizer build; the fixture's own store must stay untouched.
    handler({makeTodo(QStringLiteral("늦게 온 목록"))});
    std::thread server([&] { handler({makeTodo(QStringLiteral("늦게 온 목록"))}); });
    server.join();
    processEventsUntil([] { return false; }, 50ms);
    EXPECT_TRUE(store.state().items.isEmpty());
}

TEST_F(WidgetControllerTest, ShowPlacesTheWidgetAtThePrimaryScreensCorner)
{
    // Given the primary screen, show() puts the 260 × 240 widget 24 points from its right and bottom and keeps the surfaces closed.
    const auto controller = makeController();
    controller->togglePanel();
    controller->show();
    const QScreen &screen = *QGuiApplication::primaryScreen();
    const QPointF expected = WidgetGeometry::cornerOrigin({QRectF(screen.availableGeometry()), screen.devicePixelRatio()});
    EXPECT_EQ(controller->widgetWindow().geometry(), QRect(expected.toPoint(), QSize(260, 240)));
    EXPECT_TRUE(controller->widgetWindow().isVisible());
    EXPECT_FALSE(store.isPanelVisible());

    const Qt::WindowFlags flags = controller->widgetWindow().windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(controller->widgetWindow().testAttribute(Qt::WA_TranslucentBackground));
}

TEST_F(WidgetControllerTest, TapTogglesThePanelStateAndTheBubble)
{
    // Given the shown widget, a tap sets the visibility state (bubble fades), a second tap clears it.
    const auto controller = makeController();
    controller->show();
    settleAfterShow();
    WidgetView &view = controller->widgetWindow();
    click(view, {130, 150});
    EXPECT_TRUE(store.isPanelVisible());
    ASSERT_TRUE(processEventsUntil([&] { return view.bubbleOpacity() == 0; }, 2s));
    click(view, {130, 150});
    EXPECT_FALSE(store.isPanelVisible());
    ASSERT_TRUE(processEventsUntil([&] { return view.bubbleOpacity() == 1; }, 2s));
}

TEST_F(WidgetControllerTest, WeekToggleWithoutATrayOnlyClosesThePanel)
{
    // Given no tray on this desktop, there is no tray item and the week toggle hides the panel without opening anything.
    const auto controller = makeController();
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a tray";
    EXPECT_EQ(controller->statusItem(), nullptr);
    controller->togglePanel();
    ASSERT_TRUE(store.isPanelVisible());
    controller->toggleMenuBarWeekPanel();
    EXPECT_FALSE(store.isPanelVisible());
    controller->toggleMenuBarWeekPanel();
    EXPECT_FALSE(store.isPanelVisible());
}

TEST_F(WidgetControllerTest, BubbleTimerTicksEveryTwelveSeconds)
{
    // Given a new controller, its bubble timer runs with a 12-second interval and its first choice came from the coin.
    const auto controller = makeController();
    EXPECT_TRUE(controller->bubbleTimer().isActive());
    EXPECT_EQ(controller->bubbleTimer().intervalAsDuration(), 12s);
    EXPECT_EQ(coin.drawn, 1);
    EXPECT_EQ(controller->widgetWindow().showsNextTaskMessage(), coin.results.first());
}

TEST_F(WidgetControllerTest, ClickInAnotherWindowHidesThePanelUnlessMonitorsAreOff)
{
    // Given the panel state set, a click in another window of the program clears it; with the monitors disabled it stays.
    for (const bool disabled : {false, true}) {
        ScopedEnvironment rowEnvironment;
        rowEnvironment.set("ZEDAZUR_DISABLE_EVENT_MONITORS", disabled ? QByteArray("1") : QByteArray("0"));
        const auto controller = makeController();
        controller->show();
        settleAfterShow();
        controller->togglePanel();
        QWidget other;
        other.resize(50, 50);
        other.show();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(other.windowHandle(), &press);
        EXPECT_EQ(store.isPanelVisible(), disabled) << (disabled ? "disabled" : "enabled");
        controller->show();
    }
}

TEST_F(WidgetControllerTest, ComingForwardMakesTheCharacterHopOnce)
{
    // Given a later start asking this program to come forward, the character hops once and then rests where it was.
    const auto controller = makeController();
    controller->show();
    EXPECT_FALSE(controller->widgetWindow().isHopping());
    controller->comeForward();
    EXPECT_TRUE(controller->widgetWindow().isHopping());
    EXPECT_TRUE(processEventsUntil([&] { return !controller->widgetWindow().isHopping(); }, 2s));
}

} // namespace
