#pragma once

#include "ui/PlannerStyle.h"

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;

// A row of segments ("낮음 보통 중요 필수", "오전 오후 저녁"), the checked ones
// filled in the accent colour. Each segment is a focusable button named by
// its label. With `single` selection one is checked at a time and Left and
// Right move the choice while one has focus; with `multiple` ("월 화 수 …")
// each is checked on its own (click or Space) and Left and Right move the
// focus.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    enum class Selection { single, multiple };

    SegmentedControl(const QStringList &labels, const QString &accessibleName, QWidget *parent = nullptr,
                     Selection selection = Selection::single);

    int currentIndex() const;
    void setCurrentIndex(int index);
    // The checked segments, left to right.
    QList<int> checkedIndexes() const;
    void setCheckedIndexes(const QList<int> &indexes);
    void setPlannerStyle(const PlannerStyle &style);
    // The segment buttons, left to right.
    QList<QWidget *> segments() const;

Q_SIGNALS:
    void currentIndexChanged(int index);
    // A segment was checked or unchecked by the person (multiple selection).
    void checkedIndexesChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QButtonGroup *m_group;
    QHBoxLayout *m_layout;
};
