#pragma once

#include "ui/PlannerStyle.h"

#include <QWidget>

class ElidedTextButton;
class QLabel;
class SymbolButton;

// The title bar of the day, week and month screens: a heavy title over a
// small accent subtitle, and on the right "‹", "오늘" and "›" in the accent
// colour. The arrows' accessible names say what they step through ("이전 주",
// "다음 주", …).
class DateNavigator : public QWidget
{
    Q_OBJECT

public:
    DateNavigator(const QString &subtitle, const QString &previousName, const QString &nextName,
                  QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;
    QString subtitle() const;
    void setPlannerStyle(const PlannerStyle &style);

    SymbolButton &previousButton() const { return *m_previous; }
    ElidedTextButton &todayButton() const { return *m_today; }
    SymbolButton &nextButton() const { return *m_next; }

Q_SIGNALS:
    void previousRequested();
    void todayRequested();
    void nextRequested();

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    SymbolButton *m_previous;
    ElidedTextButton *m_today;
    SymbolButton *m_next;
};
