#include "DesktopProgramOnDisplay.h"

#include <xcb/xcb.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <thread>

using namespace std::chrono_literals;
using namespace DisplayTest;

// The desktop widget on a real X display (see DesktopProgramOnDisplay.h).
namespace {

const QRect expectedWidget(1920 - 260 - 24, 1080 - 240 - 24, 260, 240);

// A system tray of the kind X11 tray icons dock into (the XEmbed system tray
// protocol): it owns the _NET_SYSTEM_TRAY_S0 selection, announces itself,
// and docks each icon that asks by reparenting it into its own window at
// the screen's top left corner.
class XEmbedTray
{
public:
    explicit XEmbedTray(const QString &display) : m_connection(xcb_connect(display.toLatin1().constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_atom_t selection = atom("_NET_SYSTEM_TRAY_S0");
        m_opcode = atom("_NET_SYSTEM_TRAY_OPCODE");
        m_window = xcb_generate_id(m_connection);
        const uint32_t values[] = {screen->white_pixel, 1, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 96, 32, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_connection, m_window);
        xcb_set_selection_owner(m_connection, m_window, selection, XCB_CURRENT_TIME);

        xcb_client_message_event_t announcement{};
        announcement.response_type = XCB_CLIENT_MESSAGE;
        announcement.format = 32;
        announcement.window = screen->root;
        announcement.type = atom("MANAGER");
        announcement.data.data32[0] = XCB_CURRENT_TIME;
        announcement.data.data32[1] = selection;
        announcement.data.data32[2] = m_window;
        xcb_send_event(m_connection, 0, screen->root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&announcement));
        xcb_flush(m_connection);
        m_thread = std::thread([this] { serve(); });
    }
    ~XEmbedTray()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }
    XEmbedTray(const XEmbedTray &) = delete;
    XEmbedTray &operator=(const XEmbedTray &) = delete;

    // The window of the icon docked last, 0 before any.
    uint32_t dockedIcon() const { return m_docked; }

private:
    xcb_atom_t atom(const char *name)
    {
        const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name);
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    void serve()
    {
        constexpr uint32_t requestDock = 0;
        while (!m_stop) {
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&descriptor, 1, 50);
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
                    if (message->type == m_opcode && message->data.data32[1] == requestDock) {
                        const uint32_t icon = message->data.data32[2];
                        xcb_reparent_window(m_connection, icon, m_window, 0, 0);
                        xcb_map_window(m_connection, icon);
                        xcb_flush(m_connection);
                        m_docked = icon;
                    }
                }
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection))
                return;
        }
    }

    xcb_connection_t *m_connection;
    xcb_window_t m_window = 0;
    xcb_atom_t m_opcode = XCB_ATOM_NONE;
    std::atomic<uint32_t> m_docked = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

class WidgetOnDisplayTest : public DesktopProgramOnDisplayTest
{
protected:
    // Near-white pixels where the bubble's rectangle is, for a widget at
    // `origin`. Without a compositor a transparent pixel shows as black.
    int bubbleWhitePixels(QPoint origin)
    {
        const QImage shot = screenshot();
        int count = 0;
        for (int y = origin.y() + 12; y < origin.y() + 56; ++y)
            for (int x = origin.x() + 60; x < origin.x() + 200; ++x)
                count += qGray(shot.pixel(x, y)) > 245 ? 1 : 0;
        return count;
    }

    // Where the program's icon shows in `tray`: empty when none docked
    // within 10 s.
    QRect dockedIconGeometry(const XEmbedTray &tray)
    {
        QRect geometry;
        waitFor(
            [&] {
                if (tray.dockedIcon() == 0)
                    return false;
                const QString icon = QStringLiteral("0x%1").arg(tray.dockedIcon(), 0, 16);
                const QString info = QString::fromUtf8(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), icon}));
                static const QRegularExpression corner(QStringLiteral(R"(Absolute upper-left X:\s+(-?\d+)[\s\S]*Absolute upper-left Y:\s+(-?\d+)[\s\S]*Width:\s+(\d+)[\s\S]*Height:\s+(\d+)[\s\S]*IsViewable)"));
                const QRegularExpressionMatch match = corner.match(info);
                if (match.hasMatch())
                    geometry = QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                                     match.captured(4).toInt());
                return !geometry.isEmpty();
            },
            10s);
        return geometry;
    }

    // Presses at `from`, moves there in small steps with pauses (each step
    // handled before the next), and releases.
    void drag(QPoint from, const QList<QPoint> &through)
    {
        xdotool(QStringLiteral("mousemove %1 %2 mousedown 1").arg(from.x()).arg(from.y()));
        for (const QPoint &point : through)
            xdotool(QStringLiteral("sleep 0.25 mousemove %1 %2").arg(point.x()).arg(point.y()));
        xdotool(QStringLiteral("sleep 0.25 mouseup 1"));
        processEventsUntil([] { return false; }, 300ms);
    }

};

TEST_F(WidgetOnDisplayTest, WidgetAppearsInTheCornerAsAToolWindowOnEveryWorkspace)
{
    // Given a fresh start, the 260 × 240 widget sits 24 points from the right and bottom, on top, focus-less, on all workspaces.
    const XWindow window = *widgetWindow();
    EXPECT_EQ(window.geometry, expectedWidget);

    const QString properties = QString::fromUtf8(runTool(
        QStringLiteral("xprop"), {QStringLiteral("-id"), window.id, QStringLiteral("_NET_WM_STATE"),
                                  QStringLiteral("_NET_WM_DESKTOP"), QStringLiteral("WM_HINTS")}));
    for (const char *expected : {"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR",
                                 "_NET_WM_STATE_SKIP_PAGER", "_NET_WM_DESKTOP(CARDINAL) = 4294967295",
                                 "Client accepts input or input focus: False"})
        EXPECT_TRUE(properties.contains(QString::fromLatin1(expected))) << expected << "\n" << properties.toStdString();

    // The bubble and the character are painted.
    EXPECT_GT(bubbleWhitePixels(window.geometry.topLeft()), 2500);
    const QImage shot = screenshot();
    const QRect character(window.geometry.x() + 58, window.geometry.y() + 80, 144, 144);
    int painted = 0;
    for (int y = character.top(); y <= character.bottom(); ++y)
        for (int x = character.left(); x <= character.right(); ++x)
            painted += qGray(shot.pixel(x, y)) > 60 ? 1 : 0;
    EXPECT_GT(painted, 144 * 144 / 3);

    // Phone sync is loaded when first needed, not for the first frame.
    const QString mappings = programMappings();
    ASSERT_TRUE(mappings.contains(QStringLiteral("/libQt6Widgets.so"))) << "the program's mappings could not be read";
    for (const QString &library : phoneSyncLibraries)
        EXPECT_FALSE(mappings.contains(library)) << library.toStdString();
}

TEST_F(WidgetOnDisplayTest, WithoutACompositorTheWidgetIsCutToWhatItDraws)
{
    // Given a bare X server (no compositing manager) with a blue desktop, the widget's transparent corners show the blue, not a black box.
    const QRgb desktop = qRgb(51, 102, 153);
    runTool(QStringLiteral("display"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-size"),
                                        QStringLiteral("1920x1080"), QStringLiteral("xc:#336699")});
    const QRect widget = widgetWindow()->geometry;
    // The character's square and the bubble leave the top corners bare.
    const auto corner = [&] {
        const QImage shot = screenshot();
        int blue = 0;
        for (int y = widget.top() + 2; y < widget.top() + 10; ++y) {
            for (int x = widget.left() + 2; x < widget.left() + 20; ++x)
                blue += shot.pixel(x, y) == desktop ? 1 : 0;
        }
        return blue;
    };
    EXPECT_TRUE(waitFor([&] { return corner() == 8 * 18; }, 5s)) << corner() << " of 144 corner pixels show the desktop";
}

TEST_F(WidgetOnDisplayTest, TapOpensThePanelAndASecondTapBringsTheBubbleBack)
{
    // Given the widget, a click opens the planner panel over the bubble's place (the widget stays), a second click closes it and the bubble is back.
    const QPoint origin = widgetWindow()->geometry.topLeft();
    const QString tap = QStringLiteral("mousemove %1 %2 click 1").arg(origin.x() + 130).arg(origin.y() + 160);
    ASSERT_GT(bubbleWhitePixels(origin), 2500);
    const QString panelTitle = QStringLiteral("Zedazur 플래너");

    xdotool(tap);
    EXPECT_TRUE(waitFor([&] { return viewableWindow(panelTitle).has_value(); }, 5s));
    EXPECT_EQ(widgetWindow()->geometry.topLeft(), origin);

    xdotool(tap);
    EXPECT_TRUE(waitFor([&] { return !viewableWindow(panelTitle).has_value(); }, 5s));
    EXPECT_TRUE(waitFor([&] { return bubbleWhitePixels(origin) > 2500; }, 5s));
}

TEST_F(WidgetOnDisplayTest, ADamagedFileIsSaidInTheBubbleUntilRepaired)
{
    // Given a todo file that another program damages, the bubble changes within about a second and keeps saying so; once the file reads again it speaks of the todos again.
    const QRect bubble(widgetWindow()->geometry.topLeft(), QSize(260, 70));
    const QImage before = screenshot().copy(bubble);
    const QByteArray good = readFile(folder.todoFile());

    writeFile(folder.todoFile(), "[{\"id\": ");
    ASSERT_TRUE(waitFor([&] { return screenshot().copy(bubble) != before; }, 3s));
    const QImage damaged = screenshot().copy(bubble);
    processEventsUntil([] { return false; }, 1500ms);
    EXPECT_EQ(screenshot().copy(bubble), damaged);

    // The bubble may have rerolled between the count and the next todo
    // meanwhile, so only the damaged picture is known for sure.
    writeFile(folder.todoFile(), good);
    EXPECT_TRUE(waitFor([&] { return screenshot().copy(bubble) != damaged; }, 3s));
}

TEST_F(WidgetOnDisplayTest, DragMovesTheWidgetAndStopsAtTheScreenEdges)
{
    // Given a drag, the widget follows the pointer from where the drag began; pushed past the corner it stays inside.
    const QPoint grab = widgetWindow()->geometry.topLeft() + QPoint(130, 160);
    // The first step passes the 6-point threshold and anchors the drag.
    drag(grab, {grab + QPoint(-10, -10), grab + QPoint(-150, -100), grab + QPoint(-310, -210)});
    EXPECT_EQ(widgetWindow()->geometry, expectedWidget.translated(-300, -200));
    // Bubble and character came along: the bubble is white at its new place.
    EXPECT_GT(bubbleWhitePixels(expectedWidget.topLeft() + QPoint(-300, -200)), 2500);

    const QPoint second = widgetWindow()->geometry.topLeft() + QPoint(130, 160);
    drag(second, {second + QPoint(10, 10), QPoint(screenSize.width() - 1, screenSize.height() - 1)});
    EXPECT_EQ(widgetWindow()->geometry, QRect(QPoint(1920 - 260, 1080 - 240), QSize(260, 240)));

    drag(QPoint(1920 - 130, 1080 - 80), {QPoint(1920 - 140, 1080 - 90), QPoint(0, 0)});
    EXPECT_EQ(widgetWindow()->geometry.topLeft(), QPoint(0, 0));
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(WidgetOnDisplayTest, ContextMenuCloseQuitsTheProgram)
{
    // Given a right click on the widget, its menu appears, and clicking "종료" ends the program normally.
    const std::optional<XWindow> menu = openWidgetMenu();
    ASSERT_TRUE(menu.has_value()) << "no menu appeared";
    const QPoint item = widgetMenuItem(*menu, 1);
    xdotool(QStringLiteral("mousemove %1 %2 click 1").arg(item.x()).arg(item.y()));
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(WidgetOnDisplayTest, SecondStartHandsOverToTheRunningProgram)
{
    // Given the program running, a second start exits with status 0 at once, the screen still holds one widget, and the running one shows its planner panel.
    QProcess second;
    second.setProcessEnvironment(app.processEnvironment());
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(QStringLiteral(ZEDAZUR_APP_PATH), {});
    ASSERT_TRUE(second.waitForFinished(15000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    processEventsUntil([] { return false; }, 500ms);
    qsizetype widgets = 0;
    for (const XWindow &window : topLevelWindows())
        widgets += window.name == QStringLiteral("\"Zedazur\"") && isViewable(window.id);
    EXPECT_EQ(widgets, 1);
    EXPECT_EQ(app.state(), QProcess::Running);
    EXPECT_TRUE(waitFor([&] { return viewableWindow(QStringLiteral("Zedazur 플래너")).has_value(); }, 5s));
}

TEST_F(WidgetOnDisplayTest, StartAfterAKilledProgramTakesOver)
{
    // Given the running program killed outright (its lock and socket left behind), the next start shows its widget and stays.
    app.kill();
    ASSERT_TRUE(app.waitForFinished(10000));
    ASSERT_TRUE(waitFor([&] { return !widgetWindow().has_value(); }, 10s));

    app.start(QStringLiteral(ZEDAZUR_APP_PATH), {});
    ASSERT_TRUE(app.waitForStarted(10000));
    EXPECT_TRUE(waitFor([&] { return widgetWindow().has_value(); }, 30s)) << "no widget after the takeover";
    EXPECT_EQ(app.state(), QProcess::Running);
}

// The same, on a desktop with a system tray running before the program.
class WidgetWithTrayOnDisplayTest : public WidgetOnDisplayTest
{
protected:
    XEmbedTray tray{display()};
};

TEST_F(WidgetOnDisplayTest, ATrayThatAppearsLaterReceivesTheIcon)
{
    // Given a tray that starts 3 s after the program (as when the program starts at login before the panel), the icon docks into it.
    processEventsUntil([] { return false; }, 3s);
    XEmbedTray lateTray(display());
    EXPECT_FALSE(dockedIconGeometry(lateTray).isEmpty()) << "no icon docked";
}

TEST_F(WidgetWithTrayOnDisplayTest, TrayMenuQuitsTheProgram)
{
    // Given the docked icon, a right-click opens its menu, and choosing its last item "종료" with the keyboard ends the program.
    const QPoint centre = dockedIconGeometry(tray).center();
    ASSERT_FALSE(centre.isNull()) << "no icon docked";
    xdotool(QStringLiteral("mousemove %1 %2 click 3").arg(centre.x()).arg(centre.y()));
    processEventsUntil([] { return false; }, 700ms);
    xdotool(QStringLiteral("key Up key Return"));
    EXPECT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

TEST_F(WidgetWithTrayOnDisplayTest, TrayIconDocksAndItsClickTogglesTheWeek)
{
    // Given a system tray, the program docks its calendar icon there, and clicking it hides and then brings back the bubble.
    const QRect iconGeometry = dockedIconGeometry(tray);
    ASSERT_FALSE(iconGeometry.isEmpty()) << "no icon docked";
    const QPoint origin = widgetWindow()->geometry.topLeft();
    ASSERT_GT(bubbleWhitePixels(origin), 2500);

    const QPoint centre = iconGeometry.center();
    const QString click = QStringLiteral("mousemove %1 %2 click 1").arg(centre.x()).arg(centre.y());
    xdotool(click);
    EXPECT_TRUE(waitFor([&] { return bubbleWhitePixels(origin) == 0; }, 5s));
    xdotool(click);
    EXPECT_TRUE(waitFor([&] { return bubbleWhitePixels(origin) > 2500; }, 5s));
}

} // namespace
