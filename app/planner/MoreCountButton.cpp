#include "planner/MoreCountButton.h"

MoreCountButton::MoreCountButton(QWidget *parent) : ElidedTextButton(parent)
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setToolTip(QStringLiteral("모두 보기"));
    hide();
}

void MoreCountButton::setHiddenCount(qsizetype count)
{
    setFullText(count > 0 ? QStringLiteral("+%1").arg(count) : QString());
    setAccessibleName(count > 0 ? QStringLiteral("그 밖의 할 일 %1개 보기").arg(count) : QString());
    setVisible(count > 0);
}

void MoreCountButton::setPlannerStyle(const PlannerStyle &style, double points)
{
    setLook(style.font(points, QFont::Bold), style.palette.secondaryText);
}
