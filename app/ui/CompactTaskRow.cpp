#include "ui/CompactTaskRow.h"

#include "LocalDay.h"
#include "ui/DateText.h"
#include "ui/DayPeriod.h"
#include "ui/RoundedCard.h"
#include "ui/Symbol.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

namespace {

// Sizes in points, each passed through the style's px(); the comments below assume px returns its
// argument.
constexpr double horizontalPadding = 8;
constexpr double verticalPadding = 7;
constexpr double lineGap = 2;
constexpr double spacing = 8;
constexpr double heartSide = 16;
constexpr double removeSide = 9;
constexpr double removeHitSide = 22;
constexpr double cornerRadius = 9;

// "12월 17일 (목)" for a day string; one that names no day as it is.
QString dayText(const QString &day)
{
    // A string that LocalDay cannot read as a date is shown unchanged instead of being dropped.
    const std::optional<Instant> start = LocalDay::date(day);
    return start ? DateText::monthDayShortWeekday(LocalDay::day(*start)) : day;
}

QRectF centredSquare(QPointF centre, double side)
{
    return {centre.x() - side / 2, centre.y() - side / 2, side, side};
}

// The tint behind a button part under the pointer.
void paintHoverDisc(QPainter &painter, const QRectF &symbol, double margin, const QColor &color)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(symbol.adjusted(-margin, -margin, margin, margin));
}

} // namespace

// The row's height is fixed for any item: ceil(2·7 + title line + 2 + detail line). So a row
// without a detail line keeps the same height and its title is centred instead.
CompactTaskRow::CompactTaskRow(const PlannerStyle &style)
    : m_style(style),
      m_titleFont(style.font(13)),
      m_detailFont(style.font(9, QFont::DemiBold)),
      m_titleLine(QFontMetricsF(m_titleFont).height()),
      m_detailLine(QFontMetricsF(m_detailFont).height()),
      m_height(std::ceil(2 * style.px(verticalPadding) + m_titleLine + style.px(lineGap) + m_detailLine))
{
}

// Joins up to three parts with " · ", for example "12월 17일 (목) · <period> · 마감 12월 16일 지남 · 필수".
// It returns nullopt when the item has no day, no deadline, and neither critical nor high
// priority.
std::optional<QString> CompactTaskRow::detailText(const TodoItem &item, QDate today)
{
    QStringList parts;
    if (item.scheduledDate) {
        QString day = dayText(*item.scheduledDate);
        if (item.startMinute)
            day += QStringLiteral(" · ") + label(dayPeriod(item.startMinute));
        parts.append(day);
    }
    if (item.deadlineDate) {
        QString deadline = QStringLiteral("마감 ") + dayText(*item.deadlineDate);
        const std::optional<Instant> due = LocalDay::date(*item.deadlineDate);
        // "지남" is added only for unfinished items whose deadline day is strictly before today; a
        // deadline of today is not overdue.
        if (!item.isCompleted && due && LocalDay::day(*due) < today)
            deadline += QStringLiteral(" 지남");
        parts.append(deadline);
    }
    if (item.priority == TodoPriority::critical)
        parts.append(QStringLiteral("필수"));
    else if (item.priority == TodoPriority::high)
        parts.append(QStringLiteral("중요"));
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" · "));
}

const QStaticText &CompactTaskRow::lineText(const QString &text, const QFont &font, double width) const
{
    // Eliding and shaping a line costs more than drawing it: each text is
    // laid out once per width and font and then drawn from the cache.
    const QString key = QStringLiteral("%1/%2/%3").arg(font.pixelSize()).arg(width, 0, 'f', 1).arg(text);
    auto found = m_lineTexts.find(key);
    if (found != m_lineTexts.end())
        return *found;
    // The whole cache is dropped at the limit rather than evicting single entries, so a returned
    // reference is valid only until the next lineText() call.
    if (m_lineTexts.size() >= maximumCachedLines)
        m_lineTexts.clear();
    QStaticText line(QFontMetricsF(font).elidedText(text, Qt::ElideRight, width));
    line.setTextFormat(Qt::PlainText);
    line.setPerformanceHint(QStaticText::AggressiveCaching);
    line.prepare(QTransform(), font);
    return *m_lineTexts.insert(key, line);
}

// Example with a card from x=0 to x=300: the heart spans 5…27, the remove area 274…296, and the
// title 32…270. The title width is clamped at 0 so a very narrow card never gets a negative
// rectangle.
CompactTaskRow::Geometry CompactTaskRow::geometry(const QRectF &card) const
{
    const PlannerStyle &s = m_style;
    const QRectF inner = card.adjusted(s.px(horizontalPadding), s.px(verticalPadding), -s.px(horizontalPadding),
                                       -s.px(verticalPadding));
    Geometry geometry{.card = card};
    const double heart = s.px(heartSide) + s.px(6);
    geometry.heart = QRectF(inner.left() - s.px(3), card.top(), heart, card.height());
    const double removeWidth = s.px(removeHitSide);
    geometry.remove = QRectF(inner.right() - removeWidth + s.px(4), card.top(), removeWidth, card.height());
    const double textLeft = geometry.heart.right() + s.px(spacing) - s.px(3);
    const double textRight = geometry.remove.left() - s.px(4);
    geometry.title = QRectF(textLeft, card.top(), std::max(0.0, textRight - textLeft), card.height());
    return geometry;
}

// The heart and remove areas are tested before the title. Every part spans the card's full height,
// so only x decides which part is hit.
CompactTaskRow::Part CompactTaskRow::partAt(const QRectF &card, QPointF point) const
{
    if (!card.contains(point))
        return Part::none;
    const Geometry g = geometry(card);
    if (g.heart.contains(point))
        return Part::heart;
    if (g.remove.contains(point))
        return Part::remove;
    if (g.title.contains(point))
        return Part::title;
    return Part::none;
}

void CompactTaskRow::paint(QPainter &painter, const QRectF &card, const TodoItem &item, const State &state) const
{
    const PlannerStyle &s = m_style;
    const ThemePalette &palette = s.palette;
    const Geometry g = geometry(card);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // A hairline keeps white cards apart from the white paper.
    const QColor outline = state.focused ? ThemePalette::withOpacity(palette.accent, 0.7)
                           : palette.isDark ? QColor()
                                            : ThemePalette::withOpacity(palette.separator, 0.7);
    // The outline is accent when the row is focused, an invalid color on dark themes, and a 70%
    // separator otherwise.
    paintRoundedCard(painter, card, s.rowFill(), outline, s.px(cornerRadius));

    // The heart: the new state fades in over the old one while it animates.
    const QRectF heartBox = centredSquare(g.heart.center(), s.px(heartSide));
    if (state.hovered == Part::heart)
        paintHoverDisc(painter, heartBox, s.px(3), ThemePalette::withOpacity(palette.accent, 0.12));
    const double progress = std::clamp(state.completionProgress, 0.0, 1.0);
    const Symbol shown = state.displayedCompleted ? Symbol::heartFill : Symbol::heart;
    const Symbol previous = state.displayedCompleted ? Symbol::heart : Symbol::heartFill;
    // The heart crossfades between states. At progress 0.4, the old heart is drawn at opacity 0.6
    // and the new one at 0.4, scaled to 0.82 of the box. Progress is clamped first, so values
    // outside 0…1 are safe.
    if (progress < 1) {
        painter.setOpacity(1 - progress);
        paintSymbol(painter, previous, heartBox, palette.accent);
        painter.setOpacity(1);
        const double grow = 0.7 + 0.3 * progress;
        QRectF growing(0, 0, heartBox.width() * grow, heartBox.height() * grow);
        growing.moveCenter(heartBox.center());
        painter.setOpacity(progress);
        paintSymbol(painter, shown, growing, palette.accent);
        painter.setOpacity(1);
    } else {
        paintSymbol(painter, shown, heartBox, palette.accent);
    }

    // Title over the detail line, vertically centred as a block.
    const std::optional<QString> detail = detailText(item);
    // The title and detail are laid out as one block centred vertically. Without a detail line,
    // the block is just the title.
    const double block = m_titleLine + (detail ? s.px(lineGap) + m_detailLine : 0);
    const double top = card.center().y() - block / 2;
    const QRectF titleLine(g.title.left(), top, g.title.width(), m_titleLine);
    const QStaticText &title = lineText(item.title, m_titleFont, titleLine.width());
    painter.setFont(m_titleFont);
    painter.setPen(state.hovered == Part::title ? palette.accent : palette.primaryText);
    painter.drawStaticText(QPointF(titleLine.left(), titleLine.center().y() - title.size().height() / 2), title);
    // The strike-through grows with progress across the title's elided width. It is drawn only
    // when the row shows the completed state.
    if (state.displayedCompleted) {
        const double width = title.size().width() * progress;
        const double y = titleLine.center().y() + s.px(0.5);
        painter.setPen(QPen(palette.accent, std::max(1.0, s.px(1.2))));
        painter.drawLine(QPointF(titleLine.left(), y), QPointF(titleLine.left() + width, y));
    }
    if (detail) {
        const QRectF detailLine(g.title.left(), titleLine.bottom() + s.px(lineGap), g.title.width(), m_detailLine);
        const QStaticText &text = lineText(*detail, m_detailFont, detailLine.width());
        painter.setFont(m_detailFont);
        painter.setPen(palette.secondaryText);
        painter.drawStaticText(QPointF(detailLine.left(), detailLine.center().y() - text.size().height() / 2), text);
    }

    // The delete "xmark".
    const QRectF removeBox = centredSquare(g.remove.center(), s.px(removeSide));
    // The hover disc is drawn before the mark so the mark stays on top.
    if (state.hovered == Part::remove)
        paintHoverDisc(painter, removeBox, s.px(5), ThemePalette::withOpacity(palette.secondaryText, 0.18));
    paintSymbol(painter, Symbol::xmark, removeBox, palette.secondaryText, true);
    painter.restore();
}
