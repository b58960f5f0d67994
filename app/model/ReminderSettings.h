#pragma once

#include <QObject>

class QSettings;

// The reminders' settings as the desktop program changes them, kept as
// ReminderPlanner::Settings reads them: "reminders.enabled" (true unless
// set to false: every reminder off) and "reminders.deadlineHour" (the hour
// of a deadline's morning reminder, 0 to 23, 9 when unset or out of range).
// `changed()` follows every assignment that changes a value. Main thread
// only; `settings` outlives it.
class ReminderSettings : public QObject
{
    Q_OBJECT

public:
    explicit ReminderSettings(QSettings &settings, QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    int deadlineHour() const { return m_deadlineHour; }
    void setEnabled(bool enabled);
    void setDeadlineHour(int hour);

Q_SIGNALS:
    void changed();

private:
    QSettings &m_settings;
    bool m_enabled = true;
    int m_deadlineHour = 9;
};
