#pragma once

#include "Clock.h"
#include "DiagnosticSink.h"
#include "FileSystem.h"
#include "ReminderPlanner.h"
#include "model/NotificationService.h"
#include "model/TodoBubbleMessage.h"
#include "model/WakeTimer.h"

#include <QHash>
#include <QObject>
#include <QTimeZone>
#include <QUuid>

#include <functional>

class ReminderSettings;
class TodoStore;

// Delivers the todos' reminders (TodoReminders) through the desktop's
// notification service. It plans a round (ReminderPlanner) whenever the
// list or the settings change, the wake timer fires or the clock moves, and
// waits on the wake timer for the next reminder: no polling.
//
// A reminder shows the todo's title and when ("오후 3시 · 10분 후"), with the
// actions "완료" (completes the todo), "10분 뒤 다시 알림" (a snooze) and the
// notification's own click (opens the todo). Reminders missed while the
// program was not running or the computer slept come once, at the next
// round; two or more of them as one notification "놓친 알림 N개". A newer
// reminder of a todo replaces its notification still showing, and the
// notification of a todo that stops reminding (completed, archived,
// deleted) is closed. Without a notification service the reminder is handed
// to `showInBubble` instead.
//
// What was delivered is kept in the ledger file at `ledgerPath`
// (ReminderLedger), local to this computer, so that no reminder comes twice,
// across restarts and clock changes; a ledger that cannot be read starts
// anew at the current instant. Turning reminders off stops everything;
// turning them back on delivers none of what came due meanwhile.
//
// Main thread only; the store, settings, service and timer outlive it.
class ReminderScheduler : public QObject
{
    Q_OBJECT

public:
    struct Callbacks {
        // Opens the planner on the todo; a null id: on the list.
        std::function<void(const QUuid &todoID)> openTodo;
        // What the speech bubble says instead of a notification.
        std::function<void(const TodoBubbleMessage &message, const QUuid &todoID)> showInBubble;
    };

    static constexpr double snoozeSeconds = 10 * 60;

    ReminderScheduler(TodoStore &store, ReminderSettings &settings, NotificationService &notifications,
                      WakeTimer &timer, QString ledgerPath, Callbacks callbacks, Clock clock = InstantClock::now,
                      std::function<QTimeZone()> zone = QTimeZone::systemTimeZone,
                      DiagnosticSink diagnostics = writeStandardErrorLine, FileSystem &files = FileSystem::system(),
                      QObject *parent = nullptr);

    // Plans a round now: delivers what is due and sets the wake timer.
    void replan();

    const ReminderLedger &ledger() const { return m_ledger; }
    // When the wake timer is set for; none when it is not.
    std::optional<Instant> nextAt() const { return m_nextAt; }

    // The notifications' texts and actions, as shown.
    static NotificationService::Notification reminderNotification(const ReminderPlanner::Due &due, Instant now,
                                                                  const QTimeZone &zone);
    static NotificationService::Notification missedNotification(const QList<ReminderPlanner::Due> &missed,
                                                                Instant now, const QTimeZone &zone);

private:
    void deliver(const QList<ReminderPlanner::Due> &due, Instant now, const QTimeZone &zone);
    // Shows it for `todoID` (null: the summary); `fallback` goes to the
    // bubble when no service took it.
    void show(NotificationService::Notification notification, const QUuid &todoID, TodoBubbleMessage fallback);
    void actionInvoked(uint id, const QString &key);
    void closeStaleNotifications();
    void saveLedger();
    void settingsChanged();

    TodoStore &m_store;
    ReminderSettings &m_settings;
    NotificationService &m_notifications;
    WakeTimer &m_timer;
    const QString m_ledgerPath;
    Callbacks m_callbacks;
    const Clock m_clock;
    const std::function<QTimeZone()> m_zone;
    const DiagnosticSink m_diagnostics;
    FileSystem &m_files;
    bool m_wasEnabled;
    ReminderLedger m_ledger;
    std::optional<Instant> m_nextAt;
    // Notifications showing: id → the todo (null for a summary).
    QHash<uint, QUuid> m_shown;
};
