#pragma once

#include <QDate>
#include <QString>

class QDateEdit;
class QWidget;

// A day picker as the editor shows one: a field "2026년 12월 14일 (월)" with a
// calendar pop-up in the user's locale, weeks from Monday.
QDateEdit *makePlannerDatePicker(QDate date, const QString &accessibleName, QWidget *parent);
