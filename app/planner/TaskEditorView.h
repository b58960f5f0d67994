#pragma once

#include "TodoItem.h"
#include "planner/TaskEditorForm.h"
#include "ui/PlannerStyle.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class ReminderPicker;
class RepeatEditor;
class SegmentedControl;

// The sheet in which the planner creates or edits one todo: title, project,
// priority, the day with its part of the day, the deadline, "알림" and
// "반복" (ReminderPicker, RepeatEditor), "자동 이동 금지" and notes. A frameless window-modal dialog over the panel (the panel stays
// open and takes no input meanwhile); Return saves, Escape cancels.
//
// It edits a copy of `item` and hands the finished copy to `onSave` (see
// TaskEditorForm::applied); `onCancel` saves nothing. Either way the sheet
// then closes. Saving a repeating todo whose day or start moved first asks
// "이 일정만" or "이후 모든 일정" (TodoSeries::moved); "취소" there goes back
// to the sheet. The store is not watched: what the person typed stays while
// other programs change the file. Main thread only.
class TaskEditorView : public QDialog
{
    Q_OBJECT

public:
    static constexpr double width = 350;

    TaskEditorView(const TodoItem &item, const QString &editorTitle, const PlannerStyle &style,
                   std::function<void(const TodoItem &)> onSave, std::function<void()> onCancel,
                   QWidget *parent = nullptr);
    ~TaskEditorView() override;

    // The form as the controls show it now.
    TaskEditorForm form() const;
    const TodoItem &item() const { return m_item; }

    void save();
    void reject() override;
    // The question of a moved repeating todo while it shows, else null.
    QMessageBox *moveQuestion() const { return m_moveQuestion; }

    // Places the sheet over the top of `owner`, centred, inside its screen.
    void placeOver(const QWidget &owner);

    QLineEdit &titleField() const { return *m_title; }
    QLineEdit &projectField() const { return *m_project; }
    SegmentedControl &priorityPicker() const { return *m_priority; }
    QCheckBox &scheduleToggle() const { return *m_hasSchedule; }
    QDateEdit &scheduledDatePicker() const { return *m_scheduledDate; }
    SegmentedControl &periodPicker() const { return *m_period; }
    QCheckBox &deadlineToggle() const { return *m_hasDeadline; }
    QDateEdit &deadlinePicker() const { return *m_deadlineDate; }
    ReminderPicker &reminderPicker() const { return *m_reminders; }
    RepeatEditor &repeatEditor() const { return *m_repeat; }
    QCheckBox &pinToggle() const { return *m_isPinned; }
    QPlainTextEdit &notesField() const { return *m_notes; }
    QPushButton &saveButton() const { return *m_save; }
    QPushButton &cancelButton() const { return *m_cancel; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void build(const TaskEditorForm &form, const QString &editorTitle);
    void applyStyle();
    void updateVisibility();
    void fitNotesHeight();
    // Hands `item` to onSave and closes the sheet.
    void finish(const TodoItem &item);
    // The controls shown under a toggle while it is on, each with its label.
    QWidget *makeDetails(const QList<std::pair<QString, QWidget *>> &rows);

    TodoItem m_item;
    PlannerStyle m_style;
    std::function<void(const TodoItem &)> m_onSave;
    std::function<void()> m_onCancel;
    bool m_finished = false;

    QLabel *m_heading = nullptr;
    QLineEdit *m_title = nullptr;
    QLineEdit *m_project = nullptr;
    QLabel *m_priorityLabel = nullptr;
    SegmentedControl *m_priority = nullptr;
    QCheckBox *m_hasSchedule = nullptr;
    QWidget *m_scheduleDetails = nullptr;
    QDateEdit *m_scheduledDate = nullptr;
    SegmentedControl *m_period = nullptr;
    QCheckBox *m_hasDeadline = nullptr;
    QWidget *m_deadlineDetails = nullptr;
    QDateEdit *m_deadlineDate = nullptr;
    ReminderPicker *m_reminders = nullptr;
    RepeatEditor *m_repeat = nullptr;
    QMessageBox *m_moveQuestion = nullptr;
    QCheckBox *m_isPinned = nullptr;
    QLabel *m_notesLabel = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_save = nullptr;
    QList<QLabel *> m_fieldLabels;
};
