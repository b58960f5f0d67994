#pragma once

#include "ui/PlannerStyle.h"

#include <QAbstractButton>
#include <QDate>

// The head of a week column: the abbreviated weekday in its colour with a
// "plus.circle.fill", over the day as abbreviated month and day. Clicking it
// proposes a new todo on that day; its tooltip is "이 날짜에 일정 추가" and its
// accessible name the day followed by "에 일정 추가".
class WeekDayHeaderButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit WeekDayHeaderButton(QWidget *parent = nullptr);

    void setDay(QDate day, const QColor &weekdayColor);
    void setPlannerStyle(const PlannerStyle &style);
    QDate day() const { return m_day; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlannerStyle m_style;
    QDate m_day;
    QColor m_weekdayColor;
    QString m_weekday;
    QString m_monthDay;
};
