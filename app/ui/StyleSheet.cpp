#include "ui/StyleSheet.h"

namespace StyleSheet {

QString color(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

QColor fieldFill(const ThemePalette &palette)
{
    return palette.isDark ? palette.surface.lighter(135) : QColor(Qt::white);
}

QString textFields(const QStringList &types, const ThemePalette &palette, int radius, int verticalPadding,
                   int horizontalPadding)
{
    QStringList focused;
    for (const QString &type : types)
        focused.append(type + QStringLiteral(":focus"));
    return QStringLiteral("%1 { border: 1px solid %2; border-radius: %3px; padding: %4px %5px;"
                          " background: %6; color: %7; selection-background-color: %8; selection-color: white; }"
                          "%9 { border-color: %8; }")
        .arg(types.join(QStringLiteral(", ")), color(palette.separator))
        .arg(radius)
        .arg(verticalPadding)
        .arg(horizontalPadding)
        .arg(color(fieldFill(palette)), color(palette.primaryText), color(palette.accent),
             focused.join(QStringLiteral(", ")));
}

QString checkBoxIndicator(int side, int radius, const QColor &border, const QColor &fill, const QColor &accent)
{
    return QStringLiteral("QCheckBox::indicator { width: %1px; height: %1px; border: 1px solid %2; border-radius: %3px;"
                          " background: %4; }"
                          "QCheckBox::indicator:checked { background: %5; border-color: %5; image: url(:/icons/check.svg); }"
                          "QCheckBox:focus { color: %5; }")
        .arg(side)
        .arg(color(border))
        .arg(radius)
        .arg(color(fill), color(accent));
}

QString verticalScrollBar(int width, const QString &margin, const QColor &handle, int handleRadius, int minimumHandle,
                          const std::optional<QColor> &hoverHandle)
{
    QString sheet = QStringLiteral("QScrollBar:vertical { background: transparent; width: %1px; margin: %2; }"
                                   "QScrollBar::handle:vertical { background: %3; border-radius: %4px; min-height: %5px; }")
                        .arg(width)
                        .arg(margin, color(handle))
                        .arg(handleRadius)
                        .arg(minimumHandle);
    if (hoverHandle)
        sheet += QStringLiteral("QScrollBar::handle:vertical:hover { background: %1; }").arg(color(*hoverHandle));
    return sheet + QStringLiteral("QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0px; }"
                                  "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
}

} // namespace StyleSheet
