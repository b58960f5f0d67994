#pragma once

#include "ui/ElidedTextButton.h"
#include "ui/PlannerStyle.h"

// "+N" under a list cut short: how many todos are not shown, and a button
// that opens the whole list. Hidden while every todo shows; its accessible
// name says it in words.
class MoreCountButton : public ElidedTextButton
{
    Q_OBJECT

public:
    explicit MoreCountButton(QWidget *parent = nullptr);

    void setHiddenCount(qsizetype count);
    void setPlannerStyle(const PlannerStyle &style, double points);
};
