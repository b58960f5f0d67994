#include "model/TodoPlannerScale.h"

#include <cmath>

double value(TodoPlannerScale scale)
{
    return scale == TodoPlannerScale::compact ? 0.8 : 1.0;
}

QString label(TodoPlannerScale scale)
{
    return QString::number(std::lround(value(scale) * 100)) + u'%';
}

std::optional<TodoPlannerScale> todoPlannerScaleFromValue(double number)
{
    for (TodoPlannerScale scale : allTodoPlannerScales) {
        if (value(scale) == number)
            return scale;
    }
    return std::nullopt;
}
