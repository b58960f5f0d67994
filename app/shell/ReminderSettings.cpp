#include "ReminderSettings.h"

#include <QSettings>

namespace {

const QString enabledKey = QStringLiteral("reminders.enabled");
const QString deadlineHourKey = QStringLiteral("reminders.deadlineHour");

int validHour(const QVariant &stored)
{
    bool ok = false;
    const int hour = stored.toInt(&ok);
    return ok && hour >= 0 && hour <= 23 ? hour : ReminderSettings::defaultDeadlineHour;
}

} // namespace

ReminderSettings::ReminderSettings(QSettings &settings, QObject *parent)
    : QObject(parent),
      m_settings(settings),
      m_enabled(settings.value(enabledKey, true).toBool()),
      m_deadlineHour(validHour(settings.value(deadlineHourKey)))
{
}

void ReminderSettings::setEnabled(bool enabled)
{
    m_settings.setValue(enabledKey, enabled);
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT changed();
}

void ReminderSettings::setDeadlineHour(int hour)
{
    const int valid = validHour(hour);
    m_settings.setValue(deadlineHourKey, valid);
    if (valid == m_deadlineHour)
        return;
    m_deadlineHour = valid;
    Q_EMIT changed();
}
