#include "planner/MoreCountLabel.h"

MoreCountLabel::MoreCountLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    hide();
}

void MoreCountLabel::setHiddenCount(qsizetype count)
{
    setText(count > 0 ? QStringLiteral("+%1").arg(count) : QString());
    setAccessibleName(count > 0 ? QStringLiteral("그 밖의 할 일 %1개").arg(count) : QString());
    setVisible(count > 0);
}

void MoreCountLabel::setPlannerStyle(const PlannerStyle &style, double points)
{
    setFont(style.font(points, QFont::Bold));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, style.palette.secondaryText);
    setPalette(colours);
}
