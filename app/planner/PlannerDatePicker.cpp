#include "planner/PlannerDatePicker.h"

#include "ui/DateText.h"

#include <QCalendarWidget>
#include <QDateEdit>

QDateEdit *makePlannerDatePicker(QDate date, const QString &accessibleName, QWidget *parent)
{
    auto *picker = new QDateEdit(date, parent);
    picker->setAccessibleName(accessibleName);
    picker->setCalendarPopup(true);
    const QLocale locale = DateText::userLocale();
    picker->setLocale(locale);
    picker->calendarWidget()->setLocale(locale);
    picker->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    picker->calendarWidget()->setGridVisible(false);
    picker->calendarWidget()->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    picker->setDisplayFormat(locale.language() == QLocale::Korean ? QStringLiteral("yyyy년 M월 d일 (ddd)")
                                                                   : locale.dateFormat(QLocale::ShortFormat));
    return picker;
}
