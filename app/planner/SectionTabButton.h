#pragma once

#include "planner/PlannerSection.h"
#include "ui/PlannerStyle.h"

#include <QAbstractButton>

// One tab of the planner panel: the section's title in 11-point bold type on
// a capsule, white on the accent colour when selected, the secondary colour
// on white (night: the night surface at 0.88) otherwise. Its accessible name
// is the title followed by " 화면".
class SectionTabButton : public QAbstractButton
{
    Q_OBJECT

public:
    SectionTabButton(PlannerSection section, QWidget *parent = nullptr);

    PlannerSection section() const { return m_section; }
    void setPlannerStyle(const PlannerStyle &style);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlannerSection m_section;
    PlannerStyle m_style;
};
