#include "shell/PanelGeometry.h"

#include <gtest/gtest.h>

#include <optional>

using WidgetGeometry::Screen;

namespace {

TEST(PanelGeometryTest, PlacedBesideTheWidget)
{
    // Given a widget frame, the panel's right edge meets the widget's and its bottom lies 58 points below the widget's top, kept 12 inside the screen.
    const Screen fullHD{QRectF(0, 0, 1920, 1080), 1};
    struct Row {
        const char *name;
        QRectF widget;
        QSizeF panel;
        Screen screen;
        QRectF expected;
    };
    const Row rows[] = {
        {"launch_corner", {1636, 816, 260, 240}, {342, 536}, fullHD, {1554, 338, 342, 536}},
        {"week_in_the_corner", {1636, 816, 260, 240}, {820, 330}, fullHD, {1076, 544, 820, 330}},
        {"widget_at_the_top_puts_it_below", {800, 0, 260, 240}, {342, 536}, fullHD, {718, 248, 342, 536}},
        {"widget_in_the_top_left_corner_puts_it_below", {0, 0, 260, 240}, {700, 610}, fullHD, {12, 248, 700, 610}},
        {"no_room_below_puts_it_to_the_left", {1000, 0, 260, 1000}, {342, 536}, {QRectF(0, 0, 1920, 1080), 1},
         {650, 12, 342, 536}},
        {"no_room_below_or_left_puts_it_to_the_right", {100, 0, 260, 1000}, {342, 536}, fullHD, {368, 12, 342, 536}},
        {"widget_at_the_left_pushes_it_right", {0, 600, 260, 240}, {820, 330}, fullHD, {12, 328, 820, 330}},
        {"widget_at_the_right_edge", {1660, 600, 260, 240}, {342, 536}, fullHD, {1566, 122, 342, 536}},
        {"screen_too_small_keeps_the_top_inside", {0, 0, 260, 240}, {700, 610}, {QRectF(0, 0, 640, 480), 1},
         {-72, 12, 700, 610}},
        {"second_screen_with_offset", {2400, 900, 260, 240}, {342, 536}, {QRectF(1920, 24, 1280, 1000), 1},
         {2318, 422, 342, 536}},
        {"hidpi_rounds_to_half_points", {1000.3, 500.2, 260, 240}, {273.6, 428.8}, {QRectF(0, 0, 1440, 900), 2},
         {986.5, 129.5, 273.6, 428.8}},
    };
    for (const Row &row : rows) {
        const QRectF frame = PanelGeometry::positionedFrame(row.widget, row.panel, row.screen.devicePixelRatio, row.screen);
        EXPECT_NEAR(frame.x(), row.expected.x(), 1e-9) << row.name;
        EXPECT_NEAR(frame.y(), row.expected.y(), 1e-9) << row.name;
        EXPECT_EQ(frame.size(), row.expected.size()) << row.name;
    }
}

TEST(PanelGeometryTest, NoScreenLeavesThePositionUnclamped)
{
    // Given no screen for the widget, the panel sits beside it even off the screen's edge.
    const QRectF frame = PanelGeometry::positionedFrame({100, -50, 260, 240}, {342, 536}, 1, std::nullopt);
    EXPECT_EQ(frame, QRectF(18, -528, 342, 536));
}

TEST(PanelGeometryTest, ResizeHoldsTheRightAndBottomEdges)
{
    // Given the open panel, a new section size keeps its right and bottom edges where they were, inside the 12-point inset.
    const Screen fullHD{QRectF(0, 0, 1920, 1080), 1};
    struct Row {
        const char *name;
        QRectF current;
        QSizeF size;
        QRectF expected;
    };
    const Row rows[] = {
        {"todo_to_week", {1554, 338, 342, 536}, {820, 330}, {1076, 544, 820, 330}},
        {"week_to_todo", {1076, 544, 820, 330}, {342, 536}, {1554, 338, 342, 536}},
        {"todo_to_week_compact", {1622, 445, 274, 429}, {656, 264}, {1240, 610, 656, 264}},
        {"calendar_near_the_top_is_pushed_down", {1554, 50, 342, 536}, {700, 610}, {1196, 12, 700, 610}},
        {"week_near_the_left_is_pushed_right", {100, 338, 342, 536}, {820, 330}, {12, 544, 820, 330}},
    };
    for (const Row &row : rows) {
        const QRectF frame = PanelGeometry::resizedFrame(row.current, row.size, fullHD);
        EXPECT_EQ(frame, row.expected) << row.name;
    }
}

} // namespace
