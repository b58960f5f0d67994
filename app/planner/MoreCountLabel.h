#pragma once

#include "ui/PlannerStyle.h"

#include <QLabel>

// "+N" under a list cut short: how many todos are not shown. Hidden while
// every todo shows; its accessible name says it in words.
class MoreCountLabel : public QLabel
{
    Q_OBJECT

public:
    explicit MoreCountLabel(QWidget *parent = nullptr);

    void setHiddenCount(qsizetype count);
    void setPlannerStyle(const PlannerStyle &style, double points);
};
