#pragma once

#include "TodoItem.h"

#include <QColor>
#include <QLinearGradient>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>

// The colour of a todo's dot in the week popover. The order matters: a todo
// without a stored tone gets the one its id points at in this order.
enum class TrayWeekDotTone { sky, pink, mint, purple };

inline constexpr std::array<TrayWeekDotTone, 4> allTrayWeekDotTones{TrayWeekDotTone::sky, TrayWeekDotTone::pink,
                                                                   TrayWeekDotTone::mint, TrayWeekDotTone::purple};

namespace TrayWeekDotTones {

// The todo's extra field holding the tone's raw value.
inline const QString extraFieldKey = QStringLiteral("menuBarDotTone");

QString rawValue(TrayWeekDotTone tone);
// Exact raw value only.
std::optional<TrayWeekDotTone> fromRawValue(const QString &raw);
QColor color(TrayWeekDotTone tone);
// The editor's accessible label: "하늘", "핑크", "민트", "보라".
QString label(TrayWeekDotTone tone);
// The four colours in order, from the top-left to the bottom-right corner
// of `rect`.
QLinearGradient auroraGradient(const QRectF &rect);

// The stored tone when it is one of the four raw values, else the one
// derived from the id: the sum of the Unicode scalars of its upper-case
// canonical string, modulo 4. The same id always gives the same tone.
TrayWeekDotTone resolved(const TodoItem &item);
// A copy with the tone stored in its extra fields.
TodoItem withTone(TodoItem item, TrayWeekDotTone tone);

} // namespace TrayWeekDotTones
