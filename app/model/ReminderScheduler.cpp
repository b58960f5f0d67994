#include "model/ReminderScheduler.h"

#include "TimeText.h"
#include "model/ReminderSettings.h"
#include "model/TodoStore.h"

#include <QPointer>

namespace {

const QString defaultAction = QStringLiteral("default");
const QString doneAction = QStringLiteral("done");
const QString snoozeAction = QStringLiteral("snooze");

bool reminds(const TodoItem *item)
{
    return item && !item->isCompleted && !item->archivedAt;
}

} // namespace

ReminderScheduler::ReminderScheduler(TodoStore &store, ReminderSettings &settings, NotificationService &notifications,
                                     WakeTimer &timer, QString ledgerPath, Callbacks callbacks, Clock clock,
                                     std::function<QTimeZone()> zone, DiagnosticSink diagnostics, FileSystem &files,
                                     QObject *parent)
    : QObject(parent),
      m_store(store),
      m_settings(settings),
      m_notifications(notifications),
      m_timer(timer),
      m_ledgerPath(std::move(ledgerPath)),
      m_callbacks(std::move(callbacks)),
      m_clock(std::move(clock)),
      m_zone(std::move(zone)),
      m_diagnostics(std::move(diagnostics)),
      m_files(files),
      m_wasEnabled(settings.isEnabled())
{
    if (const std::optional<ReminderLedger> kept = ReminderLedger::load(m_ledgerPath, m_files)) {
        m_ledger = *kept;
    } else {
        m_ledger = ReminderLedger::startingAt(m_clock());
        saveLedger();
    }
    connect(&m_store, &TodoStore::stateChanged, this, &ReminderScheduler::replan);
    connect(&m_settings, &ReminderSettings::changed, this, &ReminderScheduler::settingsChanged);
    connect(&m_timer, &WakeTimer::woke, this, &ReminderScheduler::replan);
    connect(&m_timer, &WakeTimer::clockChanged, this, &ReminderScheduler::replan);
    connect(&m_notifications, &NotificationService::actionInvoked, this, &ReminderScheduler::actionInvoked);
    connect(&m_notifications, &NotificationService::closed, this, [this](uint id) { m_shown.remove(id); });
    replan();
}

void ReminderScheduler::replan()
{
    if (!m_settings.isEnabled()) {
        m_nextAt.reset();
        m_timer.wakeAt(std::nullopt);
        return;
    }
    const Instant now = m_clock();
    const QTimeZone zone = m_zone();
    ReminderPlanner::Round round = ReminderPlanner::round(m_store.state().items, m_ledger, now,
                                                          {.deadlineHour = m_settings.deadlineHour()}, zone);
    m_ledger = std::move(round.ledger);
    if (round.ledgerChanged)
        saveLedger();
    closeStaleNotifications();
    deliver(round.due, now, zone);
    m_nextAt = round.nextAt;
    m_timer.wakeAt(m_nextAt);
}

NotificationService::Notification ReminderScheduler::reminderNotification(const ReminderPlanner::Due &due, Instant now,
                                                                          const QTimeZone &zone)
{
    return {.summary = due.todo.title,
            .body = TimeText::reminderBody(due, now, zone),
            .actions = {{defaultAction, QStringLiteral("열기")},
                        {doneAction, QStringLiteral("완료")},
                        {snoozeAction, QStringLiteral("10분 뒤 다시 알림")}},
            .replacing = std::nullopt};
}

NotificationService::Notification ReminderScheduler::missedNotification(const QList<ReminderPlanner::Due> &missed,
                                                                        Instant now, const QTimeZone &zone)
{
    return {.summary = TimeText::missedSummary(missed.size()),
            .body = TimeText::missedBody(missed, now, zone),
            .actions = {{defaultAction, QStringLiteral("열기")}},
            .replacing = std::nullopt};
}

void ReminderScheduler::deliver(const QList<ReminderPlanner::Due> &due, Instant now, const QTimeZone &zone)
{
    QList<ReminderPlanner::Due> missed;
    for (const ReminderPlanner::Due &reminder : due) {
        if (reminder.isMissed)
            missed.append(reminder);
    }
    if (missed.size() > 1) {
        show(missedNotification(missed, now, zone), QUuid(),
             {QStringLiteral("놓친 알림이 "), QStringLiteral("%1개").arg(missed.size()), QStringLiteral(" 있어요")});
    }
    for (const ReminderPlanner::Due &reminder : due) {
        if (reminder.isMissed && missed.size() > 1)
            continue;
        NotificationService::Notification notification = reminderNotification(reminder, now, zone);
        notification.replacing = m_shown.key(reminder.todo.id, 0);
        if (notification.replacing == 0u)
            notification.replacing.reset();
        show(std::move(notification), reminder.todo.id,
             {QStringLiteral("알림 · "), reminder.todo.title, QStringLiteral(" · ") + TimeText::reminderBody(reminder, now, zone)});
    }
}

void ReminderScheduler::show(NotificationService::Notification notification, const QUuid &todoID,
                             TodoBubbleMessage fallback)
{
    const QPointer<ReminderScheduler> self(this);
    m_notifications.show(notification, [self, todoID, fallback = std::move(fallback)](std::optional<uint> id) {
        if (!self)
            return;
        if (id)
            self->m_shown.insert(*id, todoID);
        else if (self->m_callbacks.showInBubble)
            self->m_callbacks.showInBubble(fallback, todoID);
    });
}

void ReminderScheduler::actionInvoked(uint id, const QString &key)
{
    const auto shown = m_shown.constFind(id);
    if (shown == m_shown.cend())
        return;
    const QUuid todoID = *shown;
    m_shown.remove(id);
    // Daemons close a notification whose action was chosen; one that keeps
    // it (resident) is told.
    if (key != defaultAction)
        m_notifications.close(id);
    if (key == doneAction && !todoID.isNull()) {
        m_store.setCompleted(todoID, true);
    } else if (key == snoozeAction && !todoID.isNull()) {
        m_ledger = ReminderPlanner::snoozed(m_ledger, todoID, m_clock() + snoozeSeconds);
        saveLedger();
        replan();
    } else if (key == defaultAction && m_callbacks.openTodo) {
        m_callbacks.openTodo(todoID);
    }
}

void ReminderScheduler::closeStaleNotifications()
{
    for (auto shown = m_shown.begin(); shown != m_shown.end();) {
        if (!shown.value().isNull() && !reminds(m_store.state().item(shown.value()))) {
            m_notifications.close(shown.key());
            shown = m_shown.erase(shown);
        } else {
            ++shown;
        }
    }
}

void ReminderScheduler::settingsChanged()
{
    // Back on: what came due while reminders were off is not delivered.
    if (m_settings.isEnabled() && !m_wasEnabled) {
        m_ledger = ReminderLedger::startingAt(m_clock());
        saveLedger();
    }
    m_wasEnabled = m_settings.isEnabled();
    replan();
}

void ReminderScheduler::saveLedger()
{
    try {
        m_ledger.save(m_ledgerPath, m_files);
    } catch (const std::exception &error) {
        m_diagnostics(QStringLiteral("ZedazurApp: failed to save reminders: ") + QString::fromUtf8(error.what()));
    }
}
