#pragma once

#include <QDate>
#include <QObject>

// The day the day, week and month screens show, shared by the three so
// that switching section keeps it. Owned by the panel; screens read it,
// set it and follow its changes. Main thread only.
class PlannerFocusedDate : public QObject
{
    Q_OBJECT

public:
    explicit PlannerFocusedDate(QDate date, QObject *parent = nullptr) : QObject(parent), m_date(date) {}

    QDate date() const { return m_date; }
    void setDate(QDate date)
    {
        if (date == m_date)
            return;
        m_date = date;
        Q_EMIT dateChanged(date);
    }

Q_SIGNALS:
    void dateChanged(QDate date);

private:
    QDate m_date;
};
