#include "DateText.h"

namespace DateText {
namespace {

bool isKorean(const QLocale &locale)
{
    return locale.language() == QLocale::Korean;
}

} // namespace

QLocale userLocale(const QLocale &system)
{
    return system.language() == QLocale::C ? QLocale(QLocale::Korean, QLocale::SouthKorea) : system;
}

QString monthDay(QDate date, const QLocale &locale)
{
    return locale.toString(date, isKorean(locale) ? QStringLiteral("M월 d일") : QStringLiteral("MMM d"));
}

QString monthDayWeekday(QDate date, const QLocale &locale)
{
    return locale.toString(date, isKorean(locale) ? QStringLiteral("M월 d일 dddd") : QStringLiteral("MMMM d, dddd"));
}

QString yearMonth(QDate date, const QLocale &locale)
{
    return locale.toString(date, isKorean(locale) ? QStringLiteral("yyyy년 M월") : QStringLiteral("MMMM yyyy"));
}

QString shortWeekday(QDate date, const QLocale &locale)
{
    return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
}

} // namespace DateText
