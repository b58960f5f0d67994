#include "ui/PopupLook.h"

#include "ui/PlannerStyle.h"

#include <QWidget>

void applyPopupLook(QWidget &popup, const PlannerStyle &style)
{
    const ThemePalette &palette = style.palette;
    const auto hex = [](const QColor &color) { return color.name(QColor::HexArgb); };
    // Opaque: a menu or dialog has no rounded corners to see through.
    const QColor fill = palette.isDark ? palette.surface : QColor(Qt::white);
    popup.setStyleSheet(
        QStringLiteral(
            "QMenu { background: %1; color: %2; border: 1px solid %3; padding: %5px 0px; }"
            "QMenu::item { padding: %5px %6px; background: transparent; }"
            "QMenu::item:selected { background: %4; color: white; }"
            "QMenu::item:disabled { color: %7; }"
            "QMenu::separator { height: 1px; background: %3; margin: %5px %5px; }"
            "QMenu::indicator { width: %8px; height: %8px; }"
            "QMessageBox { background: %1; }"
            "QMessageBox QLabel { color: %2; background: transparent; }"
            "QMessageBox QPushButton { color: %2; background: %1; border: 1px solid %3; border-radius: %9px;"
            " padding: %5px %6px; min-width: %10px; }"
            "QMessageBox QPushButton:default { color: white; background: %4; border-color: %4; }"
            "QMessageBox QPushButton:focus { border: 2px solid %4; }"
            "QMessageBox QPushButton:default:focus { border-color: %2; }")
            .arg(hex(fill), hex(palette.primaryText), hex(palette.separator), hex(palette.accent))
            .arg(style.pxRounded(5))
            .arg(style.pxRounded(14))
            .arg(hex(palette.secondaryText))
            .arg(style.pxRounded(12))
            .arg(style.pxRounded(7))
            .arg(style.pxRounded(64)));
    popup.setFont(style.font(13));
}
