#include "planner/PlannerSection.h"

QString rawValue(PlannerSection section)
{
    switch (section) {
    case PlannerSection::todo: return QStringLiteral("todo");
    case PlannerSection::day: return QStringLiteral("day");
    case PlannerSection::week: return QStringLiteral("week");
    case PlannerSection::calendar: return QStringLiteral("calendar");
    }
    return QStringLiteral("todo");
}

std::optional<PlannerSection> plannerSectionFromRawValue(const QString &raw)
{
    for (PlannerSection section : allPlannerSections) {
        if (rawValue(section) == raw)
            return section;
    }
    return std::nullopt;
}

QString title(PlannerSection section)
{
    switch (section) {
    case PlannerSection::todo: return QStringLiteral("투두");
    case PlannerSection::day: return QStringLiteral("하루");
    case PlannerSection::week: return QStringLiteral("주간");
    case PlannerSection::calendar: return QStringLiteral("달력");
    }
    return {};
}

QSizeF panelSize(PlannerSection section)
{
    switch (section) {
    case PlannerSection::todo: return {342, 536};
    case PlannerSection::day: return {342, 520};
    case PlannerSection::week: return {820, 330};
    case PlannerSection::calendar: return {700, 610};
    }
    return {342, 536};
}

QSizeF panelSize(PlannerSection section, TodoPlannerScale scale)
{
    return panelSize(section) * value(scale);
}

QString backdropImageName(PlannerSection section)
{
    switch (section) {
    case PlannerSection::todo:
    case PlannerSection::day: return QStringLiteral("todo-stationery");
    case PlannerSection::week: return QStringLiteral("week-stationery");
    case PlannerSection::calendar: return QStringLiteral("calendar-stationery");
    }
    return QStringLiteral("todo-stationery");
}

PlannerSection initialPlannerSection(const std::optional<QString> &previewSection,
                                     const std::optional<QString> &storedSection)
{
    const std::optional<QString> &chosen = previewSection ? previewSection : storedSection;
    if (!chosen)
        return PlannerSection::todo;
    return plannerSectionFromRawValue(*chosen).value_or(PlannerSection::todo);
}
