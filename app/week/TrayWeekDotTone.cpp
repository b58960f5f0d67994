#include "week/TrayWeekDotTone.h"

namespace TrayWeekDotTones {

QString rawValue(TrayWeekDotTone tone)
{
    switch (tone) {
    case TrayWeekDotTone::sky: return QStringLiteral("sky");
    case TrayWeekDotTone::pink: return QStringLiteral("pink");
    case TrayWeekDotTone::mint: return QStringLiteral("mint");
    case TrayWeekDotTone::purple: return QStringLiteral("purple");
    }
    return QStringLiteral("sky");
}

std::optional<TrayWeekDotTone> fromRawValue(const QString &raw)
{
    for (TrayWeekDotTone tone : allTrayWeekDotTones) {
        if (rawValue(tone) == raw)
            return tone;
    }
    return std::nullopt;
}

QColor color(TrayWeekDotTone tone)
{
    switch (tone) {
    case TrayWeekDotTone::sky: return QColor(0xBE, 0xE5, 0xF8);
    case TrayWeekDotTone::pink: return QColor(0xF1, 0xCF, 0xEB);
    case TrayWeekDotTone::mint: return QColor(0xC6, 0xEA, 0xDF);
    case TrayWeekDotTone::purple: return QColor(0xD9, 0xD0, 0xF3);
    }
    return QColor(0xBE, 0xE5, 0xF8);
}

QString label(TrayWeekDotTone tone)
{
    switch (tone) {
    case TrayWeekDotTone::sky: return QStringLiteral("하늘");
    case TrayWeekDotTone::pink: return QStringLiteral("핑크");
    case TrayWeekDotTone::mint: return QStringLiteral("민트");
    case TrayWeekDotTone::purple: return QStringLiteral("보라");
    }
    return QStringLiteral("하늘");
}

QLinearGradient auroraGradient(const QRectF &rect)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
    for (qsizetype index = 0; index < qsizetype(allTrayWeekDotTones.size()); ++index)
        gradient.setColorAt(double(index) / double(allTrayWeekDotTones.size() - 1), color(allTrayWeekDotTones[index]));
    return gradient;
}

TrayWeekDotTone resolved(const TodoItem &item)
{
    if (const auto stored = item.extraFields.constFind(extraFieldKey); stored != item.extraFields.cend()) {
        if (const QString *raw = stored->string()) {
            if (const std::optional<TrayWeekDotTone> tone = fromRawValue(*raw))
                return *tone;
        }
    }
    // The canonical string is ASCII: each UTF-16 unit is one scalar.
    const QString canonical = QString::fromLatin1(item.id.toByteArray(QUuid::WithoutBraces).toUpper());
    unsigned value = 0;
    for (QChar character : canonical)
        value = (value + character.unicode()) % 4;
    return allTrayWeekDotTones[value];
}

TodoItem withTone(TodoItem item, TrayWeekDotTone tone)
{
    item.extraFields.insert(extraFieldKey, TodoJSONValue(rawValue(tone)));
    return item;
}

} // namespace TrayWeekDotTones
