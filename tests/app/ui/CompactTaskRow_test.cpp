#include "ui/CompactTaskRow.h"
#include "ui/DayPeriod.h"

#include "TodoTestSupport.h"
#include "WidgetTestSupport.h"

#include <QFontInfo>
#include <QPainter>

#include <cmath>

#include <gtest/gtest.h>

namespace {

TEST(DayPeriodTest, StartMinutesFallIntoTheirPeriods)
{
    // Given start minutes around the boundaries, each lands in its part of the day; missing and out-of-day minutes are morning.
    struct Row {
        std::optional<qint64> minute;
        DayPeriod expected;
    };
    // The boundary minutes show that 720 and 1080 each begin a new period, while 1440 and beyond,
    // as well as negative minutes, fall back to morning rather than wrapping around the day.
    const Row rows[] = {
        {std::nullopt, DayPeriod::morning}, {0, DayPeriod::morning},      {719, DayPeriod::morning},
        {720, DayPeriod::afternoon},        {1079, DayPeriod::afternoon}, {1080, DayPeriod::evening},
        {1439, DayPeriod::evening},         {1440, DayPeriod::morning},   {1500, DayPeriod::morning},
        {-30, DayPeriod::morning},
    };
    for (const Row &row : rows)
        EXPECT_EQ(dayPeriod(row.minute), row.expected) << (row.minute ? *row.minute : -1);
    EXPECT_EQ(label(DayPeriod::morning), QStringLiteral("오전"));
    EXPECT_EQ(label(DayPeriod::afternoon), QStringLiteral("오후"));
    EXPECT_EQ(label(DayPeriod::evening), QStringLiteral("저녁"));
    // The start minutes are 9:00, 14:00 and 19:00. Each lies inside the range its period covers in
    // the table above, so mapping them back through `dayPeriod` returns the same period.
    EXPECT_EQ(startMinute(DayPeriod::morning), 540);
    EXPECT_EQ(startMinute(DayPeriod::afternoon), 840);
    EXPECT_EQ(startMinute(DayPeriod::evening), 1140);
}

TEST(CompactTaskRowTest, DetailLine)
{
    // Given a todo's day, start, deadline and priority, the row's detail line names them joined by " · ", or is absent.
    const QDate today(2026, 12, 15);
    struct Row {
        const char *name;
        std::optional<QString> day;
        std::optional<qint64> start;
        TodoPriority priority;
        std::optional<QString> expected;
        // Deadline and completion have defaults so that most rows can leave them out; only the
        // deadline rows set them.
        std::optional<QString> deadline = std::nullopt;
        bool completed = false;
    };
    // The expected strings show the part order: day, then start period, then deadline, then
    // priority. Normal and low priority add nothing, a start without a day adds nothing, and a day
    // that is not a date is shown as stored.
    const Row rows[] = {
        {"nothing_to_say", std::nullopt, std::nullopt, TodoPriority::normal, std::nullopt},
        {"low_says_nothing", std::nullopt, std::nullopt, TodoPriority::low, std::nullopt},
        {"day_only", QStringLiteral("2026-12-17"), std::nullopt, TodoPriority::normal, QStringLiteral("12월 17일 (목)")},
        {"day_afternoon_high", QStringLiteral("2026-12-14"), 840, TodoPriority::high,
         QStringLiteral("12월 14일 (월) · 오후 · 중요")},
        {"critical_undated", std::nullopt, std::nullopt, TodoPriority::critical, QStringLiteral("필수")},
        {"start_without_day_shows_no_time", std::nullopt, 1140, TodoPriority::normal, std::nullopt},
        {"start_without_day_critical", std::nullopt, 600, TodoPriority::critical, QStringLiteral("필수")},
        {"evening", QStringLiteral("2026-01-02"), 1080, TodoPriority::low, QStringLiteral("1월 2일 (금) · 저녁")},
        {"no_day_as_stored", QStringLiteral("언젠가"), 0, TodoPriority::normal, QStringLiteral("언젠가 · 오전")},
        {"deadline_ahead", std::nullopt, std::nullopt, TodoPriority::normal, QStringLiteral("마감 12월 20일 (일)"),
         QStringLiteral("2026-12-20")},
        {"deadline_passed", QStringLiteral("2026-12-17"), std::nullopt, TodoPriority::critical,
         QStringLiteral("12월 17일 (목) · 마감 12월 14일 (월) 지남 · 필수"), QStringLiteral("2026-12-14")},
        {"deadline_today_has_not_passed", std::nullopt, std::nullopt, TodoPriority::normal,
         QStringLiteral("마감 12월 15일 (화)"), QStringLiteral("2026-12-15")},
        {"completed_after_the_deadline", std::nullopt, std::nullopt, TodoPriority::normal,
         QStringLiteral("마감 12월 1일 (화)"), QStringLiteral("2026-12-01"), true},
    };
    for (const Row &row : rows) {
        TodoItem item = makeTodo(QStringLiteral("할 일"));
        item.scheduledDate = row.day;
        item.startMinute = row.start;
        item.priority = row.priority;
        item.deadlineDate = row.deadline;
        item.isCompleted = row.completed;
        EXPECT_EQ(CompactTaskRow::detailText(item, today), row.expected) << row.name;
    }
    // A start beyond the day (assigned directly, unnormalised) counts as morning.
    TodoItem late = makeTodo(QStringLiteral("늦은 할 일"));
    late.scheduledDate = QStringLiteral("2026-12-14");
    // 1500 is past the last minute of a day, 1439, so this checks the detail line rather than
    // `dayPeriod` alone.
    late.startMinute = 1500;
    EXPECT_EQ(CompactTaskRow::detailText(late, today), QStringLiteral("12월 14일 (월) · 오전"));
}

// WCAG's relative luminance and contrast ratio of two opaque colours.
double luminance(QColor color)
{
    // Converts one sRGB channel in 0..1 to linear light. The straight segment below 0.04045 avoids
    // the steep power curve near black.
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    // Adding 0.05 keeps the ratio finite. White against black gives (1 + 0.05) / (0 + 0.05) = 21,
    // and identical colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How the text in `area` of `image` stands out from `background`: the
// contrast of its strongest ink, the shade its strokes reach as drawn (small
// light text never reaches its nominal colour).
double textContrast(const QImage &image, const QRect &area, QColor background)
{
    // Starting at 1, the lowest possible ratio, means an empty area or one holding only background
    // reports 1 and fails the 4.5 check.
    double strongest = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Both bounds are inclusive because QRect's right() and bottom() name the last pixel
        // inside the rectangle.
        for (int x = area.left(); x <= area.right(); ++x)
            strongest = std::max(strongest, contrast(QColor(image.pixel(x, y)), background));
    }
    return strongest;
}

TEST(CompactTaskRowTest, TitleAndDetailLinesReadWellInEveryThemeAndScale)
{
    // Given a row drawn in each theme at both planner scales and pixel ratios 1 and 2, its title and detail line reach a contrast of 4.5:1 and the detail stays at least 9 pixels tall.
    offscreenWidgetApplication();
    TodoItem item = makeTodo(QStringLiteral("분기별 마케팅 보고서 초안 작성"));
    item.scheduledDate = QStringLiteral("2026-12-17");
    item.startMinute = 840;
    item.priority = TodoPriority::high;
    for (TodoTheme theme : allTodoThemes) {
        for (TodoPlannerScale scale : allTodoPlannerScales) {
            // At ratio 2 the image has twice the pixels per side, but the painter still works in
            // logical coordinates. Pixel reads must therefore scale positions by the ratio.
            for (const double ratio : {1.0, 2.0}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3x").arg(rawValue(theme), label(scale)).arg(ratio).toStdString());
                const PlannerStyle style = PlannerStyle::of(theme, scale);
                const CompactTaskRow row(style);
                // A row 320 logical pixels wide at scale 1, widened by the style's scale, with the
                // height the row asks for.
                const QRectF card(0, 0, 320 * style.scale, row.height());
                QImage image((card.size() * ratio).toSize(), QImage::Format_ARGB32);
                image.setDevicePixelRatio(ratio);
                // The row sits on the panel's paper.
                const QColor paper = style.palette.isDark ? QColor::fromRgbF(0.045f, 0.06f, 0.12f) : QColor(Qt::white);
                image.fill(paper);
                {
                    QPainter painter(&image);
                    row.paint(painter, card, item, {});
                }
                const CompactTaskRow::Geometry geometry = row.geometry(card);
                // Samples the row's fill two device pixels left of the title text, at mid-height,
                // so contrast is measured against what the row drew over the paper.
                const QColor fill(image.pixel(int(geometry.title.left() * ratio) - 2, int(card.height() * ratio) / 2));
                const QRectF text = geometry.title;
                // The title is taken to occupy the top half of the text column and the detail line
                // the bottom half. The detail starts one logical pixel below the middle so the two
                // areas never share a row.
                const QRect title = QRectF(text.left(), 0, text.width(), card.height() / 2).toRect();
                const QRect detail = QRectF(text.left(), card.height() / 2 + 1, text.width(), card.height() / 2 - 1).toRect();
                // Maps a logical rectangle to device pixels so that `textContrast` reads the
                // pixels the text actually covers.
                const auto scaled = [ratio](const QRect &logical) {
                    return QRect((QPointF(logical.topLeft()) * ratio).toPoint(), (QSizeF(logical.size()) * ratio).toSize());
                };
                EXPECT_GE(textContrast(image, scaled(title), fill), 4.5) << "title";
                EXPECT_GE(textContrast(image, scaled(detail), fill), 4.5) << "detail";
                // The smallest style font, requested at size 9, must resolve to at least 9 pixels
                // so the detail line stays readable.
                EXPECT_GE(QFontInfo(style.font(9)).pixelSize(), 9);
            }
        }
    }
}

} // namespace
