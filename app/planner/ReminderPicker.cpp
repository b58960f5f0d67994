#include "planner/ReminderPicker.h"

#include "TimeText.h"

#include <QMenu>

#include <algorithm>

ReminderPicker::ReminderPicker(const TodoReminders &reminders, QWidget *parent)
    : QPushButton(parent), m_reminders(reminders), m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("reminderPicker"));
    setAccessibleName(QStringLiteral("알림"));
    setAutoDefault(false);
    setMenu(m_menu);
    rebuildMenu();
    refreshText();
}

void ReminderPicker::setReminders(const TodoReminders &reminders)
{
    if (reminders == m_reminders)
        return;
    m_reminders = reminders;
    rebuildMenu();
    refreshText();
}

void ReminderPicker::setAvailability(bool hasStart, bool hasDeadline)
{
    m_hasStart = hasStart;
    m_hasDeadline = hasDeadline;
    rebuildMenu();
}

void ReminderPicker::rebuildMenu()
{
    m_menu->clear();
    QList<int> minutes = offeredMinutes;
    for (int minute : m_reminders.minutesBefore) {
        if (!minutes.contains(minute))
            minutes.append(minute);
    }
    std::sort(minutes.begin(), minutes.end());
    for (int minute : minutes) {
        QAction *action = m_menu->addAction(TimeText::reminderSetting(minute));
        action->setCheckable(true);
        action->setChecked(m_reminders.minutesBefore.contains(minute));
        action->setEnabled(m_hasStart);
        connect(action, &QAction::toggled, this, [this, minute](bool on) {
            m_reminders.minutesBefore.removeAll(minute);
            if (on) {
                m_reminders.minutesBefore.append(minute);
                std::sort(m_reminders.minutesBefore.begin(), m_reminders.minutesBefore.end());
            }
            refreshText();
            Q_EMIT changed();
        });
    }
    m_menu->addSeparator();
    QAction *morning = m_menu->addAction(TimeText::reminderSetting(std::nullopt));
    morning->setCheckable(true);
    morning->setChecked(m_reminders.onDeadlineMorning);
    morning->setEnabled(m_hasDeadline);
    connect(morning, &QAction::toggled, this, [this](bool on) {
        m_reminders.onDeadlineMorning = on;
        refreshText();
        Q_EMIT changed();
    });
}

void ReminderPicker::refreshText()
{
    QStringList parts;
    for (int minute : m_reminders.minutesBefore)
        parts.append(TimeText::reminderSetting(minute));
    if (m_reminders.onDeadlineMorning)
        parts.append(TimeText::reminderSetting(std::nullopt));
    const QString text = parts.isEmpty() ? QStringLiteral("없음") : parts.join(QStringLiteral(", "));
    setText(text);
    setToolTip(text);
    setAccessibleDescription(text);
}

void ReminderPicker::setPlannerStyle(const PlannerStyle &style)
{
    setFont(style.font(13));
    m_menu->setFont(style.font(12));
}
