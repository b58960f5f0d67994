#pragma once

#include "TodoReminders.h"
#include "ui/PlannerStyle.h"

#include <QPushButton>

class QMenu;

// The editor's "알림": a button naming the todo's reminders ("없음",
// "10분 전, 마감일 아침") that opens a menu to check them: "시작할 때",
// "5분 전", "10분 전", "30분 전", "1시간 전", "1일 전" (for a todo with a day
// and a start time), "마감일 아침" (for one with a deadline), and any other
// minutes the todo came with ("15분 전", set with the tool). Choices the
// todo cannot use now are greyed out but kept. Main thread only.
class ReminderPicker : public QPushButton
{
    Q_OBJECT

public:
    // The minutes the menu always offers.
    static inline const QList<int> offeredMinutes{0, 5, 10, 30, 60, 24 * 60};

    explicit ReminderPicker(const TodoReminders &reminders, QWidget *parent = nullptr);

    const TodoReminders &reminders() const { return m_reminders; }
    // Shows `reminders` (the todo's as they now are), announcing no change.
    void setReminders(const TodoReminders &reminders);
    // Whether the reminders before the start and on the deadline's morning
    // can work (a day with a start time; a deadline).
    void setAvailability(bool hasStart, bool hasDeadline);
    void setPlannerStyle(const PlannerStyle &style);
    QMenu &menu() const { return *m_menu; }

Q_SIGNALS:
    void changed();

private:
    void rebuildMenu();
    void refreshText();

    TodoReminders m_reminders;
    QMenu *m_menu;
    bool m_hasStart = true;
    bool m_hasDeadline = true;
};
