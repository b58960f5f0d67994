#include "PlannerScreens.h"

#include "SectionPlaceholderScreen.h"
#include "TodoListScreen.h"

QWidget *makePlannerScreen(PlannerSection section, const PlannerScreenContext &context, QWidget *parent)
{
    switch (section) {
    case PlannerSection::todo:
        return new TodoListScreen(context.store, context.appearance, context.onEdit, parent);
    // The day, week and month screens come next; until then each section
    // shows what it will hold.
    case PlannerSection::day:
    case PlannerSection::week:
    case PlannerSection::calendar:
        return new SectionPlaceholderScreen(section, context.appearance, parent);
    }
    return nullptr;
}
