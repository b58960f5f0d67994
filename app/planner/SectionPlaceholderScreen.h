#pragma once

#include "PlannerSection.h"

#include <QWidget>

class TodoAppearanceStore;

// Stands in for a section whose screen is not built yet: its title and a
// line saying it is on its way.
class SectionPlaceholderScreen : public QWidget
{
    Q_OBJECT

public:
    SectionPlaceholderScreen(PlannerSection section, TodoAppearanceStore &appearance, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PlannerSection m_section;
    TodoAppearanceStore &m_appearance;
};
