#include "ui/DateText.h"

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

QString monthDayShortWeekday(QDate date, const QLocale &locale)
{
    return monthDay(date, locale) + QStringLiteral(" (") + shortWeekday(date, locale) + QLatin1Char(')');
}

QString yearMonth(QDate date, const QLocale &locale)
{
    return locale.toString(date, isKorean(locale) ? QStringLiteral("yyyy년 M월") : QStringLiteral("MMMM yyyy"));
}

QString shortWeekday(QDate date, const QLocale &locale)
{
    return locale.dayName(date.dayOfWeek(), QLocale::ShortFormat);
}

QString dateTime(const QDateTime &moment, const QLocale &locale)
{
    if (!isKorean(locale))
        return locale.toString(moment, QStringLiteral("MMM d, yyyy, ")) + locale.toString(moment.time(), QLocale::ShortFormat);
    const QString period = moment.time().hour() < 12 ? QStringLiteral("오전") : QStringLiteral("오후");
    const int hour = moment.time().hour() % 12 == 0 ? 12 : moment.time().hour() % 12;
    return locale.toString(moment, QStringLiteral("yyyy년 M월 d일 ")) +
           QStringLiteral("%1 %2:%3").arg(period).arg(hour).arg(moment.time().minute(), 2, 10, QLatin1Char('0'));
}

} // namespace DateText
