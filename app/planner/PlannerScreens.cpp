#include "PlannerScreens.h"

#include "DayTimelineScreen.h"
#include "MonthScreen.h"
#include "TodoListScreen.h"
#include "WeekScreen.h"

QWidget *makePlannerScreen(PlannerSection section, const PlannerScreenContext &context, QWidget *parent)
{
    switch (section) {
    case PlannerSection::todo: return new TodoListScreen(context.store, context.appearance, context.onEdit, parent);
    case PlannerSection::day: return new DayTimelineScreen(context, parent);
    case PlannerSection::week: return new WeekScreen(context, parent);
    case PlannerSection::calendar: return new MonthScreen(context, parent);
    }
    return nullptr;
}
