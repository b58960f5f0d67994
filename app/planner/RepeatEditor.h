#pragma once

#include "planner/RepeatChoice.h"
#include "ui/PlannerStyle.h"

#include <QDate>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFormLayout;
class QLabel;
class QSpinBox;
class SegmentedControl;

// The editor's "반복": the kind ("안 함", "매일", "평일", "매주", "매월 15일",
// "매월 말일", "매년 3월 5일", and "기타: …" naming a rule none of these says)
// and, while the todo repeats: "간격" (3일마다, 2주마다, …), "요일" for a
// weekly repeat, "끝" ("없음", "날짜까지" with its day, "횟수" with the
// count) and "완료한 날부터 세기". A rule of another kind keeps its own
// interval and weekdays: only its end and counting can change here.
// Main thread only.
class RepeatEditor : public QWidget
{
    Q_OBJECT

public:
    RepeatEditor(const RepeatChoice &choice, QDate seriesDay, QWidget *parent = nullptr);

    RepeatChoice choice() const;
    // Shows `choice` (the todo's repeat as it now is), announcing no change.
    void setChoice(const RepeatChoice &choice);
    // The day the series is on, as the editor's dates now say (the names of
    // the kinds and the weekday that follows it).
    void setSeriesDay(QDate day);
    void setPlannerStyle(const PlannerStyle &style);

    QComboBox &kindPicker() const { return *m_kind; }
    QSpinBox &intervalField() const { return *m_interval; }
    SegmentedControl &weekdayPicker() const { return *m_weekdays; }
    QComboBox &endPicker() const { return *m_end; }
    QDateEdit &untilPicker() const { return *m_until; }
    QSpinBox &countField() const { return *m_count; }
    QCheckBox &fromCompletionToggle() const { return *m_fromCompletion; }
    QList<QLabel *> fieldLabels() const { return m_labels; }

Q_SIGNALS:
    // A control changed (the editor may change its size).
    void changed();

private:
    void refreshKindNames();
    void refreshRows();
    RepeatChoice::Kind kind() const;
    QLabel *addRow(const QString &label, QWidget *field);

    RepeatChoice m_choice;
    QDate m_seriesDay;
    QFormLayout *m_form;
    QComboBox *m_kind;
    QSpinBox *m_interval;
    SegmentedControl *m_weekdays;
    QWidget *m_endRow;
    QComboBox *m_end;
    QDateEdit *m_until;
    QSpinBox *m_count;
    QCheckBox *m_fromCompletion;
    QList<QLabel *> m_labels;
    // Set while setChoice() fills the controls.
    bool m_showing = false;
};
