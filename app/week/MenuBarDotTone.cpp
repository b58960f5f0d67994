#include "week/MenuBarDotTone.h"

namespace MenuBarDotTones {

QString rawValue(MenuBarDotTone tone)
{
    switch (tone) {
    case MenuBarDotTone::sky: return QStringLiteral("sky");
    case MenuBarDotTone::pink: return QStringLiteral("pink");
    case MenuBarDotTone::mint: return QStringLiteral("mint");
    case MenuBarDotTone::purple: return QStringLiteral("purple");
    }
    return QStringLiteral("sky");
}

std::optional<MenuBarDotTone> fromRawValue(const QString &raw)
{
    for (MenuBarDotTone tone : allMenuBarDotTones) {
        if (rawValue(tone) == raw)
            return tone;
    }
    return std::nullopt;
}

QColor color(MenuBarDotTone tone)
{
    switch (tone) {
    case MenuBarDotTone::sky: return QColor(0xBE, 0xE5, 0xF8);
    case MenuBarDotTone::pink: return QColor(0xF1, 0xCF, 0xEB);
    case MenuBarDotTone::mint: return QColor(0xC6, 0xEA, 0xDF);
    case MenuBarDotTone::purple: return QColor(0xD9, 0xD0, 0xF3);
    }
    return QColor(0xBE, 0xE5, 0xF8);
}

QString label(MenuBarDotTone tone)
{
    switch (tone) {
    case MenuBarDotTone::sky: return QStringLiteral("하늘");
    case MenuBarDotTone::pink: return QStringLiteral("핑크");
    case MenuBarDotTone::mint: return QStringLiteral("민트");
    case MenuBarDotTone::purple: return QStringLiteral("보라");
    }
    return QStringLiteral("하늘");
}

QLinearGradient auroraGradient(const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    for (qsizetype index = 0; index < qsizetype(allMenuBarDotTones.size()); ++index)
        gradient.setColorAt(double(index) / double(allMenuBarDotTones.size() - 1), color(allMenuBarDotTones[index]));
    return gradient;
}

MenuBarDotTone resolved(const TodoItem &item)
{
    if (const auto stored = item.extraFields.constFind(extraFieldKey); stored != item.extraFields.cend()) {
        if (const QString *raw = stored->string()) {
            if (const std::optional<MenuBarDotTone> tone = fromRawValue(*raw))
                return *tone;
        }
    }
    // The canonical string is ASCII: each UTF-16 unit is one scalar.
    const QString canonical = QString::fromLatin1(item.id.toByteArray(QUuid::WithoutBraces).toUpper());
    unsigned value = 0;
    for (QChar character : canonical)
        value = (value + character.unicode()) % 4;
    return allMenuBarDotTones[value];
}

TodoItem withTone(TodoItem item, MenuBarDotTone tone)
{
    item.extraFields.insert(extraFieldKey, TodoJSONValue(rawValue(tone)));
    return item;
}

} // namespace MenuBarDotTones
