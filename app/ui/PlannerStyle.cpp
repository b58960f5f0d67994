#include "PlannerStyle.h"

#include "RoundedFont.h"
#include "TodoAppearanceStore.h"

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
    return roundedFont(px(points), weight);
}
