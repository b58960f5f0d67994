#pragma once

#include "TodoItem.h"
#include "ui/PlannerStyle.h"

#include <QDate>
#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QRectF>

#include <optional>

class QPainter;

// One todo as the list, day and week screens draw it: a heart that completes
// it, the title over a short detail line (the edit area), and a delete
// "xmark", on a rounded card. Views paint rows with it and ask it which part
// a click hit, so a long list never needs a widget per todo. It keeps the
// lines it has laid out, so a row drawn again costs little.
class CompactTaskRow
{
public:
    enum class Part { none, heart, title, remove };

    // What one row shows beyond its todo.
    struct State {
        // The completion shown (it may run ahead of the stored one).
        bool displayedCompleted = false;
        // 0…1 while the heart's change animates, 1 when settled.
        double completionProgress = 1;
        Part hovered = Part::none;
        // The row has the list's keyboard focus.
        bool focused = false;
    };

    struct Geometry {
        QRectF card;
        QRectF heart;
        QRectF title;
        QRectF detail;
        QRectF remove;
    };

    explicit CompactTaskRow(const PlannerStyle &style);

    // The day as "12월 17일 (목)" (a day string that is no day as stored)
    // and, with a start time, " · " and its DayPeriod label; then the
    // deadline, "마감 12월 20일 (일)", with " 지남" once it has passed while
    // the todo is open; then "필수" (critical) or "중요" (high); the parts
    // joined by " · ". None when there are no parts.
    static std::optional<QString> detailText(const TodoItem &item, QDate today = QDate::currentDate());

    // Every card has this height: room for a title and a detail line.
    double height() const { return m_height; }
    Geometry geometry(const QRectF &card) const;
    Part partAt(const QRectF &card, QPointF point) const;
    void paint(QPainter &painter, const QRectF &card, const TodoItem &item, const State &state) const;

    const PlannerStyle &style() const { return m_style; }

private:
    static constexpr qsizetype maximumCachedLines = 4096;

    // The text elided to `width` and laid out in `font`, from the cache.
    const QStaticText &lineText(const QString &text, const QFont &font, double width) const;

    PlannerStyle m_style;
    QFont m_titleFont;
    QFont m_detailFont;
    double m_titleLine;
    double m_detailLine;
    double m_height;
    mutable QHash<QString, QStaticText> m_lineTexts;
};
