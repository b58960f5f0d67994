#pragma once

#include "Clock.h"
#include "TodoItem.h"
#include "model/CalendarServerSync.h"
#include "model/NotificationService.h"
#include "model/PhoneSync.h"
#include "model/ReminderScheduler.h"
#include "model/ReminderSettings.h"
#include "model/TodoAppearanceStore.h"
#include "model/TodoStore.h"
#include "model/WakeTimer.h"
#include "planner/PlannerSection.h"
#include "shell/PlannerWindows.h"
#include "widget/WidgetPlacement.h"
#include "widget/WidgetView.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class EventMonitors;
class QSystemTrayIcon;
class TrayIcon;

// Owns every window of the program and its tray item: the always-visible
// desktop widget (WidgetPlacement), the tray item that opens the week
// (TrayIcon), the planner's windows made on first use (PlannerWindows), the
// event monitors (EventMonitors, unless ZEDAZUR_DISABLE_EVENT_MONITORS is
// "1"; the one watching other programs also not with
// ZEDAZUR_DISABLE_GLOBAL_MONITOR "1"), the appearance store, phone sync and
// the calendar-server sync.
//
// Planner surfaces: togglePanel() (the widget's tap) opens and hides the
// planner panel beside the widget; toggleTrayWeekPopover() (the tray
// item's click) opens and closes the week popover below the tray icon.
//
// Reminders (ReminderScheduler) start once the widget's first frame has
// settled. Activating a reminder opens the panel with the todo in the
// editor; without a notification service the bubble tells the reminder
// instead, and tapping the character then opens that todo.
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
        QString filePath;
        // Gives the store a list the sync server has written to the file.
        // Callable from any thread: the store adopts it on the main thread,
        // and nothing happens once the store is gone.
        std::function<void(const QList<TodoItem> &items)> onTodosWritten;
    };
    // Builds phone sync (which starts the sync server itself when sync is
    // enabled). Empty: the program has no phone sync.
    using MobileSyncFactory = std::function<std::unique_ptr<PhoneSync>(const MobileSyncContext &context)>;

    struct CalendarServerSyncContext {
        QString filePath;
        // Called on the main thread after a sync changed the todo file: the
        // store reads it again.
        std::function<void()> onTodoFileWritten;
    };
    // Builds the calendar-server sync, which loads its account and syncs at
    // once; null or empty: the program has none.
    using CalendarServerSyncFactory =
        std::function<std::unique_ptr<CalendarServerSync>(const CalendarServerSyncContext &context)>;

    struct Options {
        MobileSyncFactory makeMobileSync;
        CalendarServerSyncFactory makeCalendarServerSync;
        // Null: a store over the program's own settings.
        std::unique_ptr<TodoAppearanceStore> appearance;
        // Draws the bubble's choices; empty: a fair random Bool.
        std::function<bool()> coinFlip;
        // Where the first bubble's picture is kept between starts; none:
        // always drawn.
        std::optional<BubblePictureCache> bubblePictures;
        // What reminders go through; each left empty is the program's own:
        // the desktop's notification service, the computer's wake timer,
        // the system clock, the ledger of the todo file in the state folder.
        struct Reminders {
            std::function<std::unique_ptr<NotificationService>()> makeNotifications;
            std::function<std::unique_ptr<WakeTimer>()> makeWakeTimer;
            Clock clock;
            std::optional<QString> ledgerPath;
        } reminders;
    };

    static constexpr std::chrono::milliseconds bubbleInterval{12000};
    static constexpr std::chrono::milliseconds secondSurfaceClose{500};
    static constexpr std::chrono::milliseconds launchOpeningDelay{700};

    // Creates the widget window (hidden; the tray item, when the desktop has
    // a tray, follows its first frame), the event monitors unless
    // ZEDAZUR_DISABLE_EVENT_MONITORS is "1", and, once the widget's first
    // frame has settled (WidgetView::firstFramePainted), phone sync (the
    // module with its sync manager) and the calendar-server sync unless
    // ZEDAZUR_DISABLE_MOBILE_SYNC_BOOTSTRAP is "1" (then they wait for
    // mobileSync() and calendarServerSync()).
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

    // The widget's tap: opens the todo of a reminder the bubble tells, else
    // hides the panel when it shows, else showPanel(); while the panel's
    // editor sheet is open, brings the panel and the sheet forward instead.
    void togglePanel();
    // Closes the popover, creates the panel on first use (and with it the
    // sync manager if the launch did not), places it beside the widget,
    // shows it in front with the keyboard focus.
    void showPanel();
    // The panel's "설정" and the widget menu's: creates the settings window
    // on first use (with the sync manager when there is one), then shows it
    // in front with the keyboard focus, beside the panel when it shows. It
    // does not count as a planner surface: the visibility state ignores it.
    void showSettings();
    // The tray item's click: closes the popover when it shows, else
    // showTrayWeekPopover(); while the panel's editor sheet is open, brings
    // the panel and the sheet forward instead.
    void toggleTrayWeekPopover();
    // Hides the panel, reloads a file changed by others, and shows the
    // popover below the tray icon at TrayWeekView::preferredSize for its
    // screen (the primary one without a tray geometry, 880 points without
    // any). Nothing happens without a tray item.
    void showTrayWeekPopover();

    // A later start of the program asked this one to come forward: the
    // widget is raised and the planner panel shown.
    void comeForward();

    // Shows the panel with the todo `id` in the editor (with none open
    // already); a null or unknown id shows the panel alone.
    void openTodo(const QUuid &id);
    // Starts the reminders (once; the launch does it after the first frame).
    void startReminders();
    ReminderSettings &reminderSettings() { return *m_reminderSettings; }
    // Null until the reminders start.
    ReminderScheduler *reminders() const { return m_reminders.get(); }

    // Makes phone sync (loading its module) on first use; null without a
    // factory.
    PhoneSync *mobileSync();
    // Makes the calendar-server sync on first use, told of every change of
    // the todos; null without a factory or when it could not be made.
    CalendarServerSync *calendarServerSync();
    // The tray item's tooltip: "주간 일정", and " · 휴대폰 연결 켜짐" after it
    // while the sync server runs, so a listening server is never unseen.
    QString trayIconToolTip() const;

    // The widget's drag: moves the window by the pointer's travel since the
    // drag began, kept inside the available area of the widget's screen.
    void moveWidgetWindow();
    void endWidgetDrag();

    TodoAppearanceStore &appearance() { return *m_appearance; }
    WidgetView &widgetWindow() { return *m_widgetWindow; }
    // Null when the desktop has no tray, and until the widget's first frame.
    QSystemTrayIcon *trayIcon() const;
    const QTimer &bubbleTimer() const { return m_bubbleTimer; }
    // Null until the panel is first shown.
    TodoPanelWindow *panelWindow() const { return m_windows->panelWindow(); }
    TodoPanelView *panelView() const { return m_windows->panelView(); }
    // Null until the popover is first shown.
    TrayWeekPopover *trayWeekPopover() const { return m_windows->weekPopover(); }
    // Null until the settings are first shown.
    SettingsWindow *settingsWindow() const { return m_windows->settingsWindow(); }
    // The panel's size for a section at the current planner scale, in
    // whole points.
    QSize panelSize(PlannerSection section) const { return m_windows->panelSize(section); }

private:
    void configureTrayIcon();
    void updateTrayIconToolTip();
    bool isSyncListening() const;
    // The bubble tells a reminder for `todoID` (no notification service).
    void showReminderInBubble(const TodoBubbleMessage &message, const QUuid &todoID);
    // The bubble's reminder goes once its todo stops reminding.
    void clearStaleBubbleReminder();

    TodoStore &m_store;
    MobileSyncFactory m_makeMobileSync;
    std::unique_ptr<TodoAppearanceStore> m_appearance;
    // Kept in the appearance store's settings.
    std::unique_ptr<ReminderSettings> m_reminderSettings;
    // After the appearance store: the view observes it and goes first.
    std::unique_ptr<WidgetView> m_widgetWindow;
    WidgetPlacement m_placement;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<PhoneSync> m_mobileSync;
    CalendarServerSyncFactory m_makeCalendarServerSync;
    std::unique_ptr<CalendarServerSync> m_calendarServerSync;
    QTimer m_bubbleTimer;

    Options::Reminders m_reminderOptions;
    std::unique_ptr<NotificationService> m_notifications;
    std::unique_ptr<WakeTimer> m_wakeTimer;
    // After the services and settings it uses.
    std::unique_ptr<ReminderScheduler> m_reminders;
    // The todo of the reminder the bubble tells; null when none.
    QUuid m_bubbleReminderTodo;

    // Observe the stores and phone sync, so they go before them.
    std::unique_ptr<PlannerWindows> m_windows;
    std::unique_ptr<EventMonitors> m_monitors;
};
