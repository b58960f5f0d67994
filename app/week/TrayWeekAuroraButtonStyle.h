#pragma once

#include "ui/ThemePalette.h"

#include <QLinearGradient>
#include <QPushButton>

// The capsule buttons of the week popover's editor: the label in the rounded
// face on a gradient of the dot tones with a white outline, pressed buttons
// shrink a little. `primary` runs sky → pink → purple, `secondary`
// mint → sky, `delete` pink → purple.
struct TrayWeekAuroraButtonStyle {
    enum class Kind { primary, secondary, remove }; // `delete` is a reserved word in C++

    static constexpr double height = 32;
    static constexpr double horizontalPadding = 14;
    static constexpr double labelSize = 12;
    static constexpr double pressedScale = 0.97;

    Kind kind = Kind::primary;

    // The kind's gradient from the left to the right edge of `rect`.
    QLinearGradient gradient(const QRectF &rect) const;
    // Paints the whole button into `rect`.
    void paint(QPainter &painter, const QRectF &rect, const QString &label, const ThemePalette &palette,
               bool pressed, bool focused, bool enabled) const;
};

// A push button drawn in TrayWeekAuroraButtonStyle.
class TrayWeekAuroraButton : public QPushButton
{
    Q_OBJECT

public:
    TrayWeekAuroraButton(const QString &text, TrayWeekAuroraButtonStyle::Kind kind, QWidget *parent = nullptr);

    void setPalette(const ThemePalette &palette);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TrayWeekAuroraButtonStyle m_style;
    ThemePalette m_palette = ThemePalette::of(TodoTheme::blossom);
};
