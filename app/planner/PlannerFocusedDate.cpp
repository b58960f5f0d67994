#include "planner/PlannerFocusedDate.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

PlannerFocusedDate::PlannerFocusedDate(QDate date, QObject *parent, TodayClock clock)
    : QObject(parent), m_clock(std::move(clock)), m_date(date), m_today(m_clock())
{
    m_dayCheck.setSingleShot(true);
    m_dayCheck.setTimerType(Qt::CoarseTimer);
    connect(&m_dayCheck, &QTimer::timeout, this, &PlannerFocusedDate::checkToday);
    armDayCheck();
}

void PlannerFocusedDate::setDate(QDate date)
{
    if (date == m_date)
        return;
    m_date = date;
    Q_EMIT dateChanged(date);
}

void PlannerFocusedDate::checkToday()
{
    armDayCheck();
    const QDate today = m_clock();
    if (today == m_today)
        return;
    m_today = today;
    Q_EMIT todayChanged(today);
}

void PlannerFocusedDate::armDayCheck()
{
    const QDateTime now = QDateTime::currentDateTime();
    const auto untilMidnight = std::chrono::milliseconds(now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0))));
    m_dayCheck.start(std::clamp<std::chrono::milliseconds>(untilMidnight + 1s, 1s, 5min));
}
