#include "planner/PlannerSection.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(PlannerSectionTest, SizesTitlesAndRawValues)
{
    // Given each section, its tab title, raw value, stationery and panel size at both scales are the listed ones.
    struct Row {
        PlannerSection section;
        const char *raw;
        const char *title;
        QSizeF full;
        QSizeF compact;
        const char *backdrop;
    };
    const Row rows[] = {
        {PlannerSection::todo, "todo", "투두", {342, 536}, {273.6, 428.8}, "todo-stationery"},
        {PlannerSection::day, "day", "하루", {342, 520}, {273.6, 416}, "todo-stationery"},
        {PlannerSection::week, "week", "주간", {820, 330}, {656, 264}, "week-stationery"},
        {PlannerSection::calendar, "calendar", "달력", {700, 610}, {560, 488}, "calendar-stationery"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(rawValue(row.section), QString::fromUtf8(row.raw));
        EXPECT_EQ(title(row.section), QString::fromUtf8(row.title));
        EXPECT_EQ(plannerSectionFromRawValue(QString::fromUtf8(row.raw)), row.section);
        EXPECT_EQ(panelSize(row.section, TodoPlannerScale::full), row.full) << row.raw;
        const QSizeF compact = panelSize(row.section, TodoPlannerScale::compact);
        EXPECT_NEAR(compact.width(), row.compact.width(), 1e-9) << row.raw;
        EXPECT_NEAR(compact.height(), row.compact.height(), 1e-9) << row.raw;
        EXPECT_EQ(backdropImageName(row.section), QString::fromUtf8(row.backdrop));
    }
}

TEST(PlannerSectionTest, InitialSectionRules)
{
    // Given the preview variable and the stored key, the preview wins when set, and anything that names no section is the list.
    struct Row {
        const char *name;
        std::optional<QString> preview;
        std::optional<QString> stored;
        PlannerSection expected;
    };
    const Row rows[] = {
        {"nothing_anywhere", std::nullopt, std::nullopt, PlannerSection::todo},
        {"stored_week", std::nullopt, QStringLiteral("week"), PlannerSection::week},
        {"stored_month_is_not_a_section", std::nullopt, QStringLiteral("month"), PlannerSection::todo},
        {"stored_wrong_case", std::nullopt, QStringLiteral("Week"), PlannerSection::todo},
        {"preview_beats_stored", QStringLiteral("calendar"), QStringLiteral("todo"), PlannerSection::calendar},
        {"preview_unknown_gives_todo_not_stored", QStringLiteral("agenda"), QStringLiteral("week"), PlannerSection::todo},
        {"preview_empty_is_set_and_unknown", QString(), QStringLiteral("day"), PlannerSection::todo},
        {"preview_day", QStringLiteral("day"), std::nullopt, PlannerSection::day},
    };
    for (const Row &row : rows)
        EXPECT_EQ(initialPlannerSection(row.preview, row.stored), row.expected) << row.name;
}

} // namespace
