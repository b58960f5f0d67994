#include "ui/PlannerStyle.h"

#include "model/TodoAppearanceStore.h"
#include "ui/RoundedFont.h"

#include <cmath>

PlannerStyle PlannerStyle::of(TodoTheme theme, TodoPlannerScale plannerScale)
{
    return PlannerStyle{.palette = ThemePalette::of(theme), .scale = value(plannerScale)};
}

PlannerStyle PlannerStyle::of(const TodoAppearanceStore &appearance)
{
    return of(appearance.theme(), appearance.plannerScale());
}

int PlannerStyle::pxRounded(double points) const
{
    return int(std::lround(px(points)));
}

QFont PlannerStyle::font(double points, QFont::Weight weight) const
{
    return roundedFont(std::max(px(points), minimumTextPixels), weight);
}

QPalette PlannerStyle::entryFieldPalette(QPalette base) const
{
    base.setColor(QPalette::Base, Qt::transparent);
    base.setColor(QPalette::Text, palette.primaryText);
    base.setColor(QPalette::PlaceholderText, palette.secondaryText);
    base.setColor(QPalette::Highlight, ThemePalette::withOpacity(palette.accent, 0.35));
    base.setColor(QPalette::HighlightedText, palette.primaryText);
    return base;
}
