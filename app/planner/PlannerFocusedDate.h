#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>

#include <functional>

// The day the day, week and month screens show, shared by the three so
// that switching section keeps it, and today's date, which the screens mark
// and which moves on at midnight while the panel stays open. Owned by the
// panel; screens read it, set it and follow its changes. Main thread only.
class PlannerFocusedDate : public QObject
{
    Q_OBJECT

public:
    using TodayClock = std::function<QDate()>;

    explicit PlannerFocusedDate(QDate date, QObject *parent = nullptr, TodayClock clock = QDate::currentDate);

    QDate date() const { return m_date; }
    void setDate(QDate date);

    QDate today() const { return m_today; }
    // Reads the clock and announces a new day. Runs by itself at midnight
    // and every few minutes (a timer sleeps through a suspend).
    void checkToday();

Q_SIGNALS:
    void dateChanged(QDate date);
    void todayChanged(QDate today);

private:
    void armDayCheck();

    TodayClock m_clock;
    QDate m_date;
    QDate m_today;
    QTimer m_dayCheck;
};
