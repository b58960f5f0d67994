#include "model/ReminderSettings.h"

#include "ReminderPlanner.h"

#include <QSettings>

using Keys = ReminderPlanner::Settings;

ReminderSettings::ReminderSettings(QSettings &settings, QObject *parent)
    : QObject(parent), m_settings(settings)
{
    const ReminderPlanner::Settings read = ReminderPlanner::Settings::read(settings);
    m_enabled = read.enabled;
    m_deadlineHour = read.deadlineHour;
}

void ReminderSettings::setEnabled(bool enabled)
{
    m_settings.setValue(Keys::enabledKey, enabled);
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Q_EMIT changed();
}

void ReminderSettings::setDeadlineHour(int hour)
{
    const int valid = Keys::validHour(hour);
    m_settings.setValue(Keys::deadlineHourKey, valid);
    if (valid == m_deadlineHour)
        return;
    m_deadlineHour = valid;
    Q_EMIT changed();
}
