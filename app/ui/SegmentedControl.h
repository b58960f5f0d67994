#pragma once

#include "ui/PlannerStyle.h"

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QHBoxLayout;

// A row of exclusive segments ("낮음 보통 중요 필수", "오전 오후 저녁"): one
// checked at a time, the checked one filled in the accent colour. Each
// segment is a focusable button named by its label; Left and Right move the
// choice while one has focus.
class SegmentedControl : public QWidget
{
    Q_OBJECT

public:
    SegmentedControl(const QStringList &labels, const QString &accessibleName, QWidget *parent = nullptr);

    int currentIndex() const;
    void setCurrentIndex(int index);
    void setPlannerStyle(const PlannerStyle &style);
    // The segment buttons, left to right.
    QList<QWidget *> segments() const;

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QButtonGroup *m_group;
    QHBoxLayout *m_layout;
};
