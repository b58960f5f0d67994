#include "SectionPlaceholderScreen.h"

#include "PlannerStyle.h"
#include "TodoAppearanceStore.h"

#include <QPainter>

SectionPlaceholderScreen::SectionPlaceholderScreen(PlannerSection section, TodoAppearanceStore &appearance,
                                                   QWidget *parent)
    : QWidget(parent), m_section(section), m_appearance(appearance)
{
    setAccessibleName(title(section) + QStringLiteral(" 화면 준비 중"));
    connect(&m_appearance, &TodoAppearanceStore::changed, this, qOverload<>(&QWidget::update));
}

void SectionPlaceholderScreen::paintEvent(QPaintEvent *)
{
    const PlannerStyle style = PlannerStyle::of(m_appearance);
    QPainter painter(this);
    painter.setPen(style.palette.secondaryText);
    painter.setFont(style.font(13, QFont::Bold));
    painter.drawText(rect(), Qt::AlignCenter, title(m_section) + QStringLiteral(" 화면은 준비 중이에요"));
}
