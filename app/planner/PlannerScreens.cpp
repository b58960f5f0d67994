#include "planner/PlannerScreens.h"

#include "planner/DayTimelineScreen.h"
#include "planner/MonthScreen.h"
#include "planner/TodoListScreen.h"
#include "planner/WeekScreen.h"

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
