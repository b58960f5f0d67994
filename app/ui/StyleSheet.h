#pragma once

#include "ui/ThemePalette.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>

// The pieces of Qt style sheets our controls share. A sheet is used where
// Qt's own styles would take the desktop's colours (light fields and black
// labels under the night theme); every colour in it is the theme's, written
// with its alpha. Sizes are in whole pixels, as sheets take them.
namespace StyleSheet {

// A colour as a sheet takes it with its alpha: "#AARRGGBB".
QString color(const QColor &color);

// A text field's fill: white, or the surface lightened under a dark theme.
QColor fieldFill(const ThemePalette &palette);

// `types` ("QLineEdit", "QDateEdit", …) drawn as the theme's text fields: a
// 1-pixel separator border with `radius` rounded corners that takes the
// accent on focus, `verticalPadding` and `horizontalPadding` inside, the
// field fill, the primary text, and white on the accent for a selection.
QString textFields(const QStringList &types, const ThemePalette &palette, int radius, int verticalPadding,
                   int horizontalPadding);

// A check box's square indicator, `side` pixels with `radius` corners, a
// 1-pixel `border` and `fill`; checked, the accent with a white check mark;
// focused, the label in the accent.
QString checkBoxIndicator(int side, int radius, const QColor &border, const QColor &fill, const QColor &accent);

// A slim vertical scroll bar on a transparent track: `width` wide with
// `margin` around it (a sheet's margin, "2px"), a rounded `handle` of at
// least `minimumHandle` pixels, `hoverHandle` under the pointer when given,
// and no arrow buttons.
QString verticalScrollBar(int width, const QString &margin, const QColor &handle, int handleRadius, int minimumHandle,
                          const std::optional<QColor> &hoverHandle = std::nullopt);

} // namespace StyleSheet
