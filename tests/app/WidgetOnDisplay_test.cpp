#include "AppTestSupport.h"
#include "TodoStore.h"
#include "TodoTestSupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// The desktop program on a real X display: a private Xvfb started by each
// test, real input through xdotool, and what is on screen read back with
// xwininfo, xprop and ImageMagick's import.
namespace {

const QSize screenSize(1920, 1080);
const QRect expectedWidget(1920 - 260 - 24, 1080 - 240 - 24, 260, 240);

std::optional<QString> missingTool()
{
    for (const char *tool : {"Xvfb", "xwininfo", "xprop", "xdotool", "import"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool);
    }
    return std::nullopt;
}

// An X server of our own on a display number it picks itself.
class XvfbServer
{
public:
    XvfbServer()
    {
        m_process.start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height()),
                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray printed;
        const QDeadlineTimer deadline(10s);
        while (!printed.contains('\n') && !deadline.hasExpired() && m_process.waitForReadyRead(200))
            printed += m_process.readAllStandardOutput();
        if (printed.contains('\n'))
            m_display = QStringLiteral(":") + QString::fromLatin1(printed.trimmed());
    }
    ~XvfbServer()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    // Empty when the server did not come up.
    const QString &display() const { return m_display; }

private:
    QProcess m_process;
    QString m_display;
};

struct XWindow {
    QString id;
    QString name;
    QRect geometry;
};

class WidgetOnDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::optional<QString> tool = missingTool())
            GTEST_SKIP() << "SKIPPED: " << tool->toStdString() << " is not installed (scripts/install-deps.sh installs it)";
        coreApplication();
        ASSERT_FALSE(xvfb.display().isEmpty()) << "Xvfb did not start";

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "ZEDAZUR_OPEN_MENU_BAR_WEEK", "ZEDAZUR_OPEN_PANEL",
                                 "ZEDAZUR_DISABLE_EVENT_MONITORS", "ZEDAZUR_DISABLE_GLOBAL_MONITOR"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("DISPLAY"), xvfb.display());
        environment.insert(QStringLiteral("ZEDAZUR_DATA_PATH"), folder.todoFile());
        environment.insert(QStringLiteral("ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP"), QStringLiteral("1"));
        for (const char *name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            const QString path = folder.path(QString::fromLatin1(name).toLower());
            QDir().mkpath(path);
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QString::fromLatin1(name), path);
        }
        toolEnvironment = environment;
        // In the sanitizer build: libdbus (asked by Qt whether a tray exists)
        // keeps one buffer it never frees; that is not the program's leak.
        writeFile(folder.path(QStringLiteral("lsan.supp")), "leak:libdbus-1.so\n");
        environment.insert(QStringLiteral("LSAN_OPTIONS"),
                           QStringLiteral("suppressions=%1:print_suppressions=0").arg(folder.path(QStringLiteral("lsan.supp"))));

        {
            TodoStore store{FileTodoRepository(folder.todoFile())};
            for (const char *title : {"보고서 쓰기", "장보기", "운동"})
                store.add(QString::fromUtf8(title), TodoCategory::today, std::nullopt, std::nullopt, 0,
                          TodoOrigin::manual());
        }

        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(ZEDAZUR_APP_PATH), {});
        ASSERT_TRUE(app.waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return widgetWindow().has_value(); }, 30s)) << "no widget window appeared";
        // show() closes the planner surfaces once more 0.5 s after showing.
        processEventsUntil([] { return false; }, 700ms);
    }

    void TearDown() override
    {
        if (app.state() != QProcess::NotRunning) {
            app.kill();
            app.waitForFinished(5000);
        }
    }

    QByteArray runTool(const QString &program, const QStringList &arguments)
    {
        QProcess tool;
        tool.setProcessEnvironment(toolEnvironment);
        tool.start(program, arguments);
        tool.waitForFinished(20000);
        return tool.readAllStandardOutput();
    }

    void xdotool(const QString &commands) { runTool(QStringLiteral("xdotool"), commands.split(QLatin1Char(' '))); }

    // Top-level windows with their absolute geometry.
    QList<XWindow> topLevelWindows()
    {
        static const QRegularExpression line(
            QStringLiteral(R"(^     (0x[0-9a-f]+) (.*?): .*\s(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$)"));
        QList<XWindow> windows;
        const QString tree = QString::fromUtf8(runTool(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}));
        for (const QString &text : tree.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = line.match(text);
            if (match.hasMatch())
                windows.append({match.captured(1), match.captured(2),
                                QRect(match.captured(5).toInt(), match.captured(6).toInt(), match.captured(3).toInt(),
                                      match.captured(4).toInt())});
        }
        return windows;
    }

    bool isViewable(const QString &id)
    {
        return runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).contains("IsViewable");
    }

    std::optional<XWindow> widgetWindow()
    {
        for (const XWindow &window : topLevelWindows()) {
            if (window.name == QStringLiteral("\"Zedazur\"") && isViewable(window.id))
                return window;
        }
        return std::nullopt;
    }

    QImage screenshot()
    {
        return QImage::fromData(runTool(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("png:-")}));
    }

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

    static bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit)
    {
        return processEventsUntil(done, limit);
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

    TestFolder folder;
    XvfbServer xvfb;
    QProcessEnvironment toolEnvironment;
    QProcess app;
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
}

TEST_F(WidgetOnDisplayTest, TapHidesTheBubbleAndASecondTapBringsItBack)
{
    // Given the widget, a click opens the planner state (bubble gone, space kept), a second click closes it.
    const QPoint origin = widgetWindow()->geometry.topLeft();
    const QString tap = QStringLiteral("mousemove %1 %2 click 1").arg(origin.x() + 130).arg(origin.y() + 160);
    ASSERT_GT(bubbleWhitePixels(origin), 2500);

    xdotool(tap);
    EXPECT_TRUE(waitFor([&] { return bubbleWhitePixels(origin) == 0; }, 5s));
    EXPECT_EQ(widgetWindow()->geometry.topLeft(), origin);

    xdotool(tap);
    EXPECT_TRUE(waitFor([&] { return bubbleWhitePixels(origin) > 2500; }, 5s));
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
    // Given a right click on the widget, its menu appears, and clicking "닫기" ends the program normally.
    const QRect widget = widgetWindow()->geometry;
    QStringList before;
    for (const XWindow &window : topLevelWindows())
        before.append(window.id);

    xdotool(QStringLiteral("mousemove %1 %2 click 3").arg(widget.x() + 130).arg(widget.y() + 160));
    std::optional<XWindow> menu;
    ASSERT_TRUE(waitFor(
        [&] {
            for (const XWindow &window : topLevelWindows()) {
                if (!before.contains(window.id) && window.geometry.width() > 1 && isViewable(window.id))
                    menu = window;
            }
            return menu.has_value();
        },
        10s));
    const QPoint item = menu->geometry.center();
    xdotool(QStringLiteral("mousemove %1 %2 click 1").arg(item.x()).arg(item.y()));
    ASSERT_TRUE(app.waitForFinished(10000));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

} // namespace
