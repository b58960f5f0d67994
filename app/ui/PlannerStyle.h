#pragma once

#include "model/TodoPlannerScale.h"
#include "ui/ThemePalette.h"

#include <QFont>
#include <QPalette>

class TodoAppearanceStore;

// How the planner surfaces draw under the current appearance: the theme's
// colours and the planner scale that multiplies every size (points,
// paddings, type). Screens take a new one whenever the appearance changes.
struct PlannerStyle {
    ThemePalette palette = ThemePalette::of(TodoTheme::blossom);
    double scale = 1;

    static PlannerStyle of(TodoTheme theme, TodoPlannerScale plannerScale);
    static PlannerStyle of(const TodoAppearanceStore &appearance);

    // A length in points at this scale.
    double px(double points) const { return points * scale; }
    int pxRounded(double points) const;
    // The smallest text drawn: Hangul below it stops being readable.
    static constexpr double minimumTextPixels = 9;

    // The rounded typeface at `points` × scale, at least minimumTextPixels.
    QFont font(double points, QFont::Weight weight = QFont::Normal) const;

    // Rows and cards: white, or the night surface at 0.88.
    QColor rowFill() const { return palette.cardFill(0.88); }
    // The quick-entry cards: white, or the night surface at 0.98.
    QColor entryFill() const { return palette.cardFill(palette.isDark ? 0.98 : 1); }
    // `base` with the colours of a quick-entry field on its card: no fill of
    // its own, the theme's text and a light accent selection.
    QPalette entryFieldPalette(QPalette base) const;
};
