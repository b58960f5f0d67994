#pragma once

#include "TodoItem.h"
#include "planner/TaskEditorForm.h"
#include "ui/PlannerStyle.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class ReminderPicker;
class RepeatEditor;
class SegmentedControl;

// The sheet in which the planner creates or edits one todo: title, project,
// priority, the day with its part of the day, the deadline, "알림" and
// "반복" (ReminderPicker, RepeatEditor), "자동 이동 금지" and notes. A frameless window-modal dialog over the panel (the panel stays
// open and takes no input meanwhile); Return saves, Escape cancels. The
// start is an exact time ("오후 7:30"); picking 오전, 오후 or 저녁 moves it to
// that part's start unless it already lies there.
//
// Save hands `onSave` the todo the editor opened on (or was last rebased
// onto) and that todo with what the person changed applied
// (TaskEditorForm::applied): only those fields differ, so whoever saves
// can apply just them to the todo as it is by then. `onCancel` saves
// nothing. Either way the sheet then closes. Saving a repeating todo whose
// day or start moved first asks "이 일정만" or "이후 모든 일정"
// (TodoSeries::moved); "취소" there goes back to the sheet. A change of the
// stored todo while the sheet is open is shown through rebase(). Main
// thread only.
class TaskEditorView : public QDialog
{
    Q_OBJECT

public:
    static constexpr double width = 350;
    // How far inside the panel's edges the sheet sits.
    static constexpr double sheetInset = 10;

    // The opened todo, then the same todo with the person's changes.
    using SaveAction = std::function<void(const TodoItem &opened, const TodoItem &edited)>;

    TaskEditorView(const TodoItem &item, const QString &editorTitle, const PlannerStyle &style, SaveAction onSave,
                   std::function<void()> onCancel, QWidget *parent = nullptr);
    ~TaskEditorView() override;

    // The form as the controls show it now.
    TaskEditorForm form() const;
    const TodoItem &item() const { return m_item; }

    // The todo as stored now, changed by someone else while the sheet is
    // open: every field the person has not touched shows its new value;
    // what they changed stays.
    void rebase(const TodoItem &stored);

    void save();
    void reject() override;
    // The question of a moved repeating todo while it shows, else null.
    QMessageBox *moveQuestion() const { return m_moveQuestion; }

    // Places the sheet over `owner`, centred, 10 points inside its edges
    // (narrower than 350 points on a narrower panel; up from its bottom
    // margin when taller than it), and inside its screen.
    void placeOver(const QWidget &owner);

    QLineEdit &titleField() const { return *m_title; }
    QLineEdit &projectField() const { return *m_project; }
    SegmentedControl &priorityPicker() const { return *m_priority; }
    QCheckBox &scheduleToggle() const { return *m_hasSchedule; }
    QDateEdit &scheduledDatePicker() const { return *m_scheduledDate; }
    SegmentedControl &periodPicker() const { return *m_period; }
    QTimeEdit &startTimeField() const { return *m_startTime; }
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
    void resizeEvent(QResizeEvent *event) override;

private:
    void alignFieldColumns();
    void build(const QString &editorTitle);
    // Shows `form` in the controls.
    void showForm(const TaskEditorForm &form);
    void applyStyle();
    void updateVisibility();
    void fitNotesHeight();
    // Hands the opened todo and `edited` to onSave and closes the sheet.
    void finish(const TodoItem &edited);
    // The controls shown under a toggle while it is on, each with its label.
    QWidget *makeDetails(const QList<std::pair<QString, QWidget *>> &rows);

    // What placeOver() placed the sheet over; it is placed again as it grows.
    QPointer<const QWidget> m_owner;
    TodoItem m_item;
    // The form as it showed m_item, before the person changed anything.
    TaskEditorForm m_initialForm;
    PlannerStyle m_style;
    SaveAction m_onSave;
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
    QTimeEdit *m_startTime = nullptr;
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
