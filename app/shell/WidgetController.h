#pragma once

#include "PhoneSync.h"
#include "PlannerSection.h"
#include "TodoAppearanceStore.h"
#include "TodoItem.h"
#include "TodoStore.h"
#include "WidgetView.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QScreen;
class QSystemTrayIcon;
class MenuBarWeekPopover;
class QWindow;
class SettingsWindow;
class StatusItemMenu;
class TodoPanelView;
class TodoPanelWindow;

// Owns every window of the program and its tray item: the always-visible
// desktop widget (a frameless, translucent, always-on-top window that takes
// no focus, shows on every workspace and has no taskbar entry), the tray
// item that opens the week, the appearance store and the phone-sync manager.
//
// Planner surfaces: togglePanel() (the widget's tap) opens and hides the
// planner panel beside the widget; toggleMenuBarWeekPanel() (the tray
// item's click) opens and closes the week popover below the tray icon. The
// visibility state (TodoStore::isPanelVisible, which hides the bubble)
// follows both.
//
// Event monitors (unless ZEDAZUR_DISABLE_EVENT_MONITORS is "1"): Escape
// anywhere in the program hides the planner surfaces and is swallowed,
// unless an editor sheet or another child window of a planner surface is
// open, or the settings window has the key (then it reaches that window); a click in a window of the program
// that is neither the widget nor planner-owned hides the panel. The program
// turning inactive (a click in another program) closes the surfaces too,
// unless an editor is open (skipped when ZEDAZUR_DISABLE_GLOBAL_MONITOR is
// "1").
//
// Lives on the main thread for the life of the process; the store must
// outlive it.
class WidgetController : public QObject
{
    Q_OBJECT

public:
    // What the phone-sync manager is built from.
    struct MobileSyncContext {
        // The todo file the store works on.
        QString fileURL;
        // Gives the store a list the sync server has written to the file.
        // Callable from any thread: the store adopts it on the main thread,
        // and nothing happens once the store is gone.
        std::function<void(const QList<TodoItem> &items)> onTodosWritten;
    };
    // Builds phone sync (which starts the sync server itself when sync is
    // enabled). Empty: the program has no phone sync.
    using MobileSyncFactory = std::function<std::unique_ptr<PhoneSync>(const MobileSyncContext &context)>;

    struct Options {
        MobileSyncFactory makeMobileSync;
        // Null: a store over the program's own settings.
        std::unique_ptr<TodoAppearanceStore> appearance;
        // Draws the bubble's choices; empty: a fair random Bool.
        std::function<bool()> coinFlip;
        // Where the first bubble's picture is kept between starts; none:
        // always drawn.
        std::optional<BubblePictureCache> bubblePictures;
    };

    static constexpr std::chrono::milliseconds bubbleInterval{12000};
    static constexpr std::chrono::milliseconds secondSurfaceClose{500};
    static constexpr std::chrono::milliseconds launchOpeningDelay{700};

    // Creates the widget window (hidden; the tray item, when the desktop has
    // a tray, follows its first frame), the event monitors unless
    // ZEDAZUR_DISABLE_EVENT_MONITORS is "1", and, once the widget's first
    // frame has settled (WidgetView::firstFramePainted), phone sync (the
    // module with its sync manager) unless ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP
    // is "1" (then it waits for mobileSync()).
    explicit WidgetController(TodoStore &store, Options options = {}, QObject *parent = nullptr);
    WidgetController(const WidgetController &) = delete;
    WidgetController &operator=(const WidgetController &) = delete;
    ~WidgetController() override;

    // The launch after the store: creates the controller, shows it, and
    // 0.7 s later opens the week popover with ZEDAZUR_OPEN_MENU_BAR_WEEK
    // "1", else the panel with ZEDAZUR_OPEN_PANEL "1".
    static std::unique_ptr<WidgetController> launch(TodoStore &store, Options options = {});

    // Places the widget 24 points from the right and bottom edges of the
    // primary screen's available area, shows it above other windows, and
    // closes the planner surfaces now, on the next event-loop turn and
    // 0.5 s later.
    void show();

    // The store's isPanelVisible = the panel or the week popover showing.
    // Assigned after every show, hide or close of either.
    void updatePanelVisibilityState();

    // The widget's tap: hides the panel when it shows, else showPanel();
    // while the panel's editor sheet is open, brings the panel and the
    // sheet forward instead.
    void togglePanel();
    // Closes the popover, creates the panel on first use (and with it the
    // sync manager if the launch did not), places it beside the widget,
    // shows it in front with the keyboard focus.
    void showPanel();
    // The panel's "설정" and the widget menu's: creates the settings window
    // on first use (with the sync manager when there is one), then shows it
    // in front with the keyboard focus, beside the panel when it shows. It does not count as a planner
    // surface: the visibility state ignores it.
    void showSettings();
    // The tray item's click: closes the popover when it shows, else
    // showMenuBarWeekPanel(); while the panel's editor sheet is open, brings
    // the panel and the sheet forward instead.
    void toggleMenuBarWeekPanel();
    // Hides the panel, reloads a file changed by others, and shows the
    // popover below the tray icon at MenuBarWeekView::preferredSize for its
    // screen (the primary one without a tray geometry, 880 points without
    // any). Nothing happens without a tray item.
    void showMenuBarWeekPanel();

    // A later start of the program asked this one to come forward: the
    // widget is raised and the planner panel shown.
    void comeForward();

    // Makes phone sync (loading its module) on first use; null without a
    // factory.
    PhoneSync *mobileSync();
    // The tray item's tooltip: "주간 일정", and " · 휴대폰 연결 켜짐" after it
    // while the sync server runs, so a listening server is never unseen.
    QString statusItemToolTip() const;

    // The widget's drag: moves the window by the pointer's travel since the
    // drag began, kept inside the available area of the widget's screen.
    void moveWidgetWindow();
    void endWidgetDrag();

    TodoAppearanceStore &appearance() { return *m_appearance; }
    WidgetView &widgetWindow() { return *m_widgetWindow; }
    // Null when the desktop has no tray, and until the widget's first frame.
    QSystemTrayIcon *statusItem() const { return m_statusItem.get(); }
    const QTimer &bubbleTimer() const { return m_bubbleTimer; }
    // Null until the panel is first shown.
    TodoPanelWindow *panelWindow() const { return m_panelWindow.get(); }
    TodoPanelView *panelView() const { return m_panelView; }
    // Null until the popover is first shown.
    MenuBarWeekPopover *menuBarWeekPopover() const { return m_menuBarWeekPopover.get(); }
    // Null until the settings are first shown.
    SettingsWindow *settingsWindow() const { return m_settingsWindow.get(); }
    // The panel's size for a section at the current planner scale, in
    // whole points.
    QSize panelSize(PlannerSection section) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void configureWidgetWindow();
    void configureStatusItem();
    void updateStatusItemToolTip();
    void installEventMonitors();
    void setWidgetWindowOrigin(QPointF origin);
    QScreen *widgetScreen(const QRectF &rect) const;
    void hidePanel();
    bool isPanelShowing() const;
    // The panel shows its editor sheet: both are raised and the sheet takes
    // the keyboard; false when there is none.
    bool bringPanelEditorForward();
    void makePanelWindow();
    void positionPanelWindow();
    // The panel's section changed: its new size, holding the right and
    // bottom edges.
    void resizePanel(PlannerSection section);
    void setPanelFrame(const QRectF &frame);
    // A planner surface shows a sheet or another window of its own.
    bool panelHasPresentedEditor() const;
    // The window belongs to a planner surface: the panel or the popover, or
    // a window one of them opened (its editor, menus and their pop-ups).
    bool isPlannerOwnedWindow(QWindow *window) const;
    // The panel and the popover, those that exist.
    QList<const QWidget *> plannerSurfaces() const;
    bool isMenuBarWeekShowing() const;
    void makeMenuBarWeekPopover();
    void makeSettingsWindow();
    bool isSettingsWindow(QWindow *window) const;
    void closeMenuBarWeekPanel();
    // Hides the panel and closes the popover, updating the state after each.
    void closePlannerSurfaces();

    TodoStore &m_store;
    MobileSyncFactory m_makeMobileSync;
    std::unique_ptr<TodoAppearanceStore> m_appearance;
    // After the appearance store: the view observes it and goes first.
    std::unique_ptr<WidgetView> m_widgetWindow;
    // Outlives the tray item that shows it.
    std::unique_ptr<StatusItemMenu> m_statusItemMenu;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<PhoneSync> m_mobileSync;
    QTimer m_bubbleTimer;

    // The planner panel; observes both stores, so it goes before them.
    std::unique_ptr<TodoPanelWindow> m_panelWindow;
    TodoPanelView *m_panelView = nullptr;
    // The week popover; observes both stores, so it goes before them.
    std::unique_ptr<MenuBarWeekPopover> m_menuBarWeekPopover;
    // Observes the stores and the sync manager, so it goes before them.
    std::unique_ptr<SettingsWindow> m_settingsWindow;

    std::optional<QRectF> m_dragStartFrame;
    std::optional<QPointF> m_dragStartMouseLocation;
    QPointer<QScreen> m_activeScreen;
};
