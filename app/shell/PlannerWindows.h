#pragma once

#include "planner/PlannerSection.h"

#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <memory>
#include <optional>

class CalendarServerSync;
class PhoneSync;
class ReminderSettings;
class QWidget;
class QWindow;
class SettingsWindow;
class TodoAppearanceStore;
class TodoPanelView;
class TodoPanelWindow;
class TodoStore;
class TrayWeekPopover;

// The windows the program makes on first use and keeps: the planner panel
// beside the widget, the week popover below the tray icon, and the settings
// window. The store's isPanelVisible (which hides the bubble) is the panel
// or the popover showing, assigned after every show, hide or close of
// either; the settings window does not count.
//
// Main thread only; the stores and the widget outlive it, and the windows,
// which observe the stores and phone sync, go before them.
class PlannerWindows : public QObject
{
    Q_OBJECT

public:
    struct Context {
        TodoStore &store;
        TodoAppearanceStore &appearance;
        // The desktop widget the panel sits beside.
        const QWidget &widget;
        // What the settings' reminders block changes.
        ReminderSettings &reminderSettings;
        // Phone sync, made on first use; may answer null.
        std::function<PhoneSync *()> mobileSync;
        // The calendar-server sync, likewise.
        std::function<CalendarServerSync *()> calendarServerSync;
    };

    explicit PlannerWindows(Context context, QObject *parent = nullptr);
    ~PlannerWindows() override;

    // The panel. showPanel closes the popover, makes the panel on first use
    // (and with it phone sync), places it beside the widget and shows it in
    // front with the keyboard focus.
    bool isPanelShowing() const;
    // Hides the panel when it shows, else showPanel(); while the panel's
    // editor sheet is open, brings the panel and the sheet forward instead.
    void togglePanel();
    // The panel shows its editor sheet: both are raised and the sheet takes
    // the keyboard; false when there is none.
    bool bringPanelEditorForward();
    void showPanel();
    void hidePanel();
    // Beside the widget again, after the widget moved.
    void placePanel();
    // The panel's size for a section at the current planner scale, in whole
    // points.
    QSize panelSize(PlannerSection section) const;

    // The popover, shown below `trayIcon` at TrayWeekView::preferredSize for
    // its screen (the primary one without an icon frame, 880 points without
    // any screen).
    bool isWeekShowing() const;
    void showWeek(const std::optional<QRect> &trayIcon);
    void closeWeek();

    // Makes the settings window on first use (with phone sync when there is
    // one), then shows it in front with the keyboard focus, beside the panel
    // when it shows.
    void showSettings();

    // Hides the panel and closes the popover.
    void closeSurfaces();
    // A planner surface shows a sheet or another window of its own.
    bool hasPresentedEditor() const;
    // The window belongs to the settings, or to a planner surface: the panel
    // or the popover, or a window one of them opened (its editor, menus and
    // their pop-ups).
    bool isPlannerOwnedWindow(QWindow *window) const;
    bool isSettingsWindow(QWindow *window) const;

    // Null until first shown.
    TodoPanelWindow *panelWindow() const { return m_panelWindow.get(); }
    TodoPanelView *panelView() const { return m_panelView; }
    TrayWeekPopover *weekPopover() const { return m_weekPopover.get(); }
    SettingsWindow *settingsWindow() const { return m_settingsWindow.get(); }

private:
    void updateVisibilityState();
    void makePanel();
    // The panel's section changed: its new size, holding the right and
    // bottom edges.
    void resizePanel(PlannerSection section);
    void setPanelFrame(const QRectF &frame);
    void makeWeekPopover();
    void makeSettingsWindow();
    // The panel and the popover, those that exist.
    QList<const QWidget *> surfaces() const;

    Context m_context;
    std::unique_ptr<TodoPanelWindow> m_panelWindow;
    TodoPanelView *m_panelView = nullptr;
    std::unique_ptr<TrayWeekPopover> m_weekPopover;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
};
