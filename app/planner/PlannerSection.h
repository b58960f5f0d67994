#pragma once

#include "model/TodoPlannerScale.h"

#include <QSizeF>
#include <QString>

#include <array>
#include <optional>

// The planner panel's sections, in the order of its tabs.
enum class PlannerSection { todo, day, week, calendar };

inline constexpr std::array<PlannerSection, 4> allPlannerSections{PlannerSection::todo, PlannerSection::day,
                                                                  PlannerSection::week, PlannerSection::calendar};

// "todo", "day", "week", "calendar": the value kept under "planner.selectedSection".
QString rawValue(PlannerSection section);
// Exact raw value only.
std::optional<PlannerSection> plannerSectionFromRawValue(const QString &raw);
// The tab's title: "투두", "하루", "주간", "달력".
QString title(PlannerSection section);
// The panel's size at full scale, in points.
QSizeF panelSize(PlannerSection section);
// The panel's size at the given planner scale (both sides × 0.8 when compact).
QSizeF panelSize(PlannerSection section, TodoPlannerScale scale);
// The resource name of the night theme's stationery picture.
QString backdropImageName(PlannerSection section);

// The section the panel opens on: ZEDAZUR_PREVIEW_SECTION's value when the
// variable is set, else the stored one; a value that names no section, or
// none at all, gives `todo`.
PlannerSection initialPlannerSection(const std::optional<QString> &previewSection,
                                     const std::optional<QString> &storedSection);
