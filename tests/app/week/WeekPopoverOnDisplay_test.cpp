#include "DesktopProgramOnDisplay.h"
#include "LocalDay.h"
#include "MenuBarDotTone.h"
#include "MenuBarWeek.h"

using namespace std::chrono_literals;
using namespace DisplayTest;

// The tray's week popover on a real X display with a stand-alone tray,
// driven with real clicks and keys (see DesktopProgramOnDisplay.h).
namespace {

const QString popoverTitle = QStringLiteral("주간 일정");
const QString doomedTitle = QStringLiteral("지울 일");
const QColor doomedDot = MenuBarDotTones::color(MenuBarDotTone::purple);

// Where the week view draws its parts, in points from the popover's corner:
// 12 of padding, a 24-point header and 8 of spacing above the day columns
// (1-point gaps between them), each with 7 of padding, a 27-point header
// line and its rows about 6 points under that.
struct PopoverLayout {
    QRect frame;

    double columnWidth() const { return (frame.width() - 24 - 6) / 7.0; }
    double columnLeft(int day) const { return frame.left() + 12 + day * (columnWidth() + 1); }
    double cardTop() const { return frame.top() + 12 + 24 + 8; }
    QPoint addButton(int day) const
    {
        return QPointF(columnLeft(day) + columnWidth() - 7 - 11.5, cardTop() + 7 + 13.5).toPoint();
    }
    QPoint rowCentre(int day) const { return QPointF(columnLeft(day) + columnWidth() / 2, cardTop() + 7 + 27 + 6 + 15).toPoint(); }
    QPoint rowDot(int day) const { return QPointF(columnLeft(day) + 7 + 6 + 6.5, cardTop() + 7 + 27 + 6 + 15).toPoint(); }
    QPoint rowDeleteButton(int day) const
    {
        return QPointF(columnLeft(day) + columnWidth() - 7 - 6 - 8 + 3, cardTop() + 7 + 27 + 6 + 15).toPoint();
    }
};

int todayIndex()
{
    return QDate::currentDate().dayOfWeek() - 1;
}

QString todayString()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

class WeekPopoverOnDisplayTest : public DesktopProgramOnDisplayTest
{
protected:
    bool needsSystemTray() const override { return true; }
    QMap<QString, QString> extraEnvironment() const override
    {
        return {{QStringLiteral("ZEDAZUR_MENU_BAR_UNDO_DELAY_SECONDS"), QStringLiteral("1")}};
    }

    // Today holds one todo, its dot purple; nothing else this week.
    void seedTodos(TodoStore &store) override
    {
        store.add(doomedTitle, TodoCategory::today, todayString(), std::nullopt, 30, TodoOrigin::manual());
        store.replace(MenuBarDotTones::withTone(fileTodo(store, doomedTitle).value(), MenuBarDotTone::purple));
        store.add(QStringLiteral("날짜 없는 일"), TodoCategory::general, std::nullopt, std::nullopt, 30, TodoOrigin::manual());
    }

    static std::optional<TodoItem> fileTodo(const TodoStore &store, const QString &title)
    {
        for (const TodoItem &item : store.state().items) {
            if (item.title == title)
                return item;
        }
        return std::nullopt;
    }

    QList<TodoItem> fileTodos() const { return FileTodoRepository(folder.todoFile()).load(); }
    bool fileHolds(const QString &title) const { return titles(fileTodos()).contains(title); }

    // The program's icon docked in the tray.
    std::optional<XWindow> trayIcon()
    {
        for (const XWindow &window : allWindows()) {
            if (window.name == QStringLiteral("\"Razozori\"") && window.geometry.width() > 1 && window.geometry.width() <= 64 &&
                window.geometry.top() < 30)
                return window;
        }
        return std::nullopt;
    }

    void clickTrayIcon()
    {
        ASSERT_TRUE(waitFor([&] { return trayIcon().has_value(); }, 15s)) << "the tray icon did not dock";
        click(trayIcon()->geometry.center());
    }

    std::optional<XWindow> popover() { return viewableWindow(popoverTitle); }

    PopoverLayout openPopover()
    {
        clickTrayIcon();
        EXPECT_TRUE(waitFor([&] { return popover().has_value(); }, 10s)) << "no popover appeared";
        // Its first frame.
        processEventsUntil([] { return false; }, 400ms);
        return {popover() ? popover()->geometry : QRect()};
    }

    static bool isNear(QRgb pixel, const QColor &colour)
    {
        return std::abs(qRed(pixel) - colour.red()) <= 12 && std::abs(qGreen(pixel) - colour.green()) <= 12 &&
               std::abs(qBlue(pixel) - colour.blue()) <= 12;
    }

    // The "되돌리기" button: the accent-coloured text in the band of the
    // undo notice at the bottom of the popover.
    std::optional<QPoint> undoButton(const QRect &frame)
    {
        const QImage shot = screenshot();
        QRect found;
        for (int y = frame.bottom() - 40; y < frame.bottom() - 6; ++y) {
            for (int x = frame.left() + 20; x < frame.right() - 20; ++x) {
                const QRgb pixel = shot.pixel(x, y);
                if (qRed(pixel) > 200 && qRed(pixel) - qGreen(pixel) > 50 && qBlue(pixel) - qGreen(pixel) > 20)
                    found |= QRect(x, y, 1, 1);
            }
        }
        return found.isEmpty() ? std::nullopt : std::optional(found.center());
    }
};

TEST_F(WeekPopoverOnDisplayTest, TrayClickOpensThePopoverBelowTheIconAndASecondClickClosesIt)
{
    // Given the tray icon, a click opens the popover at the preferred size for a 1920-point screen, below the icon; another click closes it.
    const PopoverLayout layout = openPopover();
    const QRect icon = trayIcon()->geometry;
    EXPECT_EQ(layout.frame.size(), MenuBarWeek::preferredSize(screenSize.width()));
    EXPECT_GT(layout.frame.top(), icon.bottom());
    EXPECT_LE(layout.frame.right(), screenSize.width() - 1);
    clickTrayIcon();
    EXPECT_TRUE(waitFor([&] { return !popover().has_value(); }, 5s)) << "the second click left it open";
    processEventsUntil([] { return false; }, 500ms);
    EXPECT_FALSE(popover().has_value()) << "the closing click opened it again";
    clickTrayIcon();
    EXPECT_TRUE(waitFor([&] { return popover().has_value(); }, 5s));
}

TEST_F(WeekPopoverOnDisplayTest, EscapeClosesThePopover)
{
    // Given the open popover, Escape closes it and the program keeps running.
    openPopover();
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return !popover().has_value(); }, 5s));
    EXPECT_EQ(app.state(), QProcess::Running);
}

TEST_F(WeekPopoverOnDisplayTest, DayPlusAndTheEditorAddATodoOnThatDay)
{
    // Given tomorrow's "+" (or yesterday's on a Sunday), a typed title and Return store a 30-minute todo on that day; the popover stays open.
    const PopoverLayout layout = openPopover();
    const int day = todayIndex() < 6 ? todayIndex() + 1 : todayIndex() - 1;
    const QString dayString = MenuBarWeek::weekDays(InstantClock::now())[day].toString(QStringLiteral("yyyy-MM-dd"));
    click(layout.addButton(day));
    processEventsUntil([] { return false; }, 300ms);
    runTool(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                                        QStringLiteral("Pick up parcel")});
    key(QStringLiteral("Return"));
    ASSERT_TRUE(waitFor([&] { return fileHolds(QStringLiteral("Pick up parcel")); }, 5s))
        << titles(fileTodos()).join(u',').toStdString();
    for (const TodoItem &item : fileTodos()) {
        if (item.title != QStringLiteral("Pick up parcel"))
            continue;
        EXPECT_EQ(item.scheduledDate, dayString);
        EXPECT_EQ(item.durationMinutes, 30);
        EXPECT_TRUE(item.extraFields.contains(QStringLiteral("menuBarDotTone")));
    }
    EXPECT_TRUE(popover().has_value());
}

TEST_F(WeekPopoverOnDisplayTest, DeletedRowHidesAtOnceAndLeavesTheFileOnlyAfterTheDelay)
{
    // Given today's one todo, its "xmark" hides the row at once; the file keeps it for the 1-second delay, then loses it.
    const PopoverLayout layout = openPopover();
    ASSERT_TRUE(isNear(screenshot().pixel(layout.rowDot(todayIndex())), doomedDot)) << "the row is not where expected";
    xdotool(QStringLiteral("mousemove %1 %2").arg(layout.rowCentre(todayIndex()).x()).arg(layout.rowCentre(todayIndex()).y()));
    processEventsUntil([] { return false; }, 300ms);
    click(layout.rowDeleteButton(todayIndex()));
    EXPECT_TRUE(waitFor([&] { return !isNear(screenshot().pixel(layout.rowDot(todayIndex())), doomedDot); }, 500ms));
    EXPECT_TRUE(fileHolds(doomedTitle));
    EXPECT_TRUE(waitFor([&] { return !fileHolds(doomedTitle); }, 5s));
    EXPECT_TRUE(fileHolds(QStringLiteral("날짜 없는 일")));
}

TEST_F(WeekPopoverOnDisplayTest, UndoWithinTheDelayKeepsTheTodo)
{
    // Given a row deleted, "되돌리기" within the delay brings the row back and the file still holds the todo after the delay.
    const PopoverLayout layout = openPopover();
    xdotool(QStringLiteral("mousemove %1 %2").arg(layout.rowCentre(todayIndex()).x()).arg(layout.rowCentre(todayIndex()).y()));
    processEventsUntil([] { return false; }, 300ms);
    click(layout.rowDeleteButton(todayIndex()));
    // The notice slides in over 0.16 s.
    std::optional<QPoint> undo;
    ASSERT_TRUE(waitFor([&] { return (undo = undoButton(layout.frame)).has_value(); }, 800ms)) << "no undo notice";
    click(*undo);
    EXPECT_TRUE(waitFor([&] { return isNear(screenshot().pixel(layout.rowDot(todayIndex())), doomedDot); }, 1s));
    processEventsUntil([] { return false; }, 1500ms);
    EXPECT_TRUE(fileHolds(doomedTitle));
    EXPECT_TRUE(popover().has_value());
}

} // namespace
