#include "DateExpression.h"

#include "LocalDay.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

// Lower case, composed Hangul, single spaces.
QString normalized(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C).toLower().simplified();
}


std::optional<QDate> validDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

// The next month-day on or after today; 2/29 waits for a leap year.
std::optional<QDate> nextMonthDay(int month, int day, QDate today)
{
    for (int year = today.year(); year <= today.year() + 8; ++year) {
        const std::optional<QDate> date = validDate(year, month, day);
        if (date && *date >= today)
            return date;
        if (!QDate::isValid(2000, month, day)) // no such day in any year
            return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QDate> relativeWord(const QString &word, QDate today)
{
    static const QList<std::pair<QString, int>> words{
        {QStringLiteral("어제"), -1}, {QStringLiteral("오늘"), 0}, {QStringLiteral("내일"), 1},
        {QStringLiteral("모레"), 2},  {QStringLiteral("글피"), 3},
    };
    for (const auto &[name, offset] : words) {
        if (word == name)
            return today.addDays(offset);
    }
    return std::nullopt;
}

std::optional<QDate> weekdayPhrase(const QString &text, QDate today)
{
    static const QRegularExpression form(QStringLiteral(R"(^(?:(이번|다음) ?주 )?(\S+)$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const std::optional<int> target = DateExpression::weekday(match.captured(2));
    if (!target)
        return std::nullopt;
    const QString week = match.captured(1);
    if (week.isEmpty())
        return today.addDays((*target - today.dayOfWeek() + 7) % 7);
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    return monday.addDays((week == QStringLiteral("다음") ? 7 : 0) + *target - 1);
}

std::optional<QDate> offsetPhrase(const QString &text, QDate today)
{
    static const QRegularExpression form(QStringLiteral(R"(^\+(\d{1,4}) ?(d|w|일|주)$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int count = match.captured(1).toInt();
    const QString unit = match.captured(2);
    return today.addDays(unit == u"w" || unit == u"주" ? count * 7 : count);
}

std::optional<QDate> numericDate(const QString &text, QDate today)
{
    static const QRegularExpression full(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    static const QRegularExpression monthDay(QStringLiteral(R"(^(\d{1,2})/(\d{1,2})$|^(\d{1,2}) ?월 ?(\d{1,2}) ?일$)"));
    if (const QRegularExpressionMatch match = full.match(text); match.hasMatch())
        return validDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    if (const QRegularExpressionMatch match = monthDay.match(text); match.hasMatch()) {
        const bool slash = match.capturedLength(1) > 0;
        return nextMonthDay(match.captured(slash ? 1 : 3).toInt(), match.captured(slash ? 2 : 4).toInt(), today);
    }
    return std::nullopt;
}

} // namespace

namespace DateExpression {

std::optional<int> weekday(const QString &text)
{
    const QString word = normalized(text);
    static const QList<QStringList> names{
        {QStringLiteral("월요일"), QStringLiteral("월"), QStringLiteral("monday"), QStringLiteral("mon")},
        {QStringLiteral("화요일"), QStringLiteral("화"), QStringLiteral("tuesday"), QStringLiteral("tue")},
        {QStringLiteral("수요일"), QStringLiteral("수"), QStringLiteral("wednesday"), QStringLiteral("wed")},
        {QStringLiteral("목요일"), QStringLiteral("목"), QStringLiteral("thursday"), QStringLiteral("thu")},
        {QStringLiteral("금요일"), QStringLiteral("금"), QStringLiteral("friday"), QStringLiteral("fri")},
        {QStringLiteral("토요일"), QStringLiteral("토"), QStringLiteral("saturday"), QStringLiteral("sat")},
        {QStringLiteral("일요일"), QStringLiteral("일"), QStringLiteral("sunday"), QStringLiteral("sun")},
    };
    for (int i = 0; i < names.size(); ++i) {
        if (names[i].contains(word))
            return i + 1;
    }
    return std::nullopt;
}

std::optional<QDate> day(const QString &text, QDate today, const QTimeZone &zone)
{
    const QString words = normalized(text);
    if (const std::optional<QDate> date = numericDate(words, today))
        return date;
    for (const auto &reader : {relativeWord, weekdayPhrase, offsetPhrase}) {
        std::optional<QDate> date = reader(words, today);
        if (!date)
            continue;
        // Counting on past a skipped day; a zone skips one day at most.
        const int step = *date < today ? -1 : 1;
        for (int i = 0; i < 2 && !LocalDay::exists(*date, zone); ++i)
            date = date->addDays(step);
        return date;
    }
    return std::nullopt;
}

std::optional<int> minuteOfDay(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^(?:(오전|오후) ?)?(?:(\d{1,2}):(\d{2})|(\d{1,2}) ?시(?: ?(?:(\d{1,2}) ?분|(반)))?)$)"));
    const QRegularExpressionMatch match = form.match(normalized(text));
    if (!match.hasMatch())
        return std::nullopt;
    const bool clock = match.capturedLength(2) > 0;
    int hours = match.captured(clock ? 2 : 4).toInt();
    const int minutes = clock ? match.captured(3).toInt() : (match.capturedLength(6) ? 30 : match.captured(5).toInt());
    const QString half = match.captured(1);
    if (!half.isEmpty()) {
        if (hours < 1 || hours > 12)
            return std::nullopt;
        hours = hours % 12 + (half == u"오후" ? 12 : 0);
    }
    if (hours > 23 || minutes > 59)
        return std::nullopt;
    return hours * 60 + minutes;
}

bool continuesWith(const QString &value, const QString &next)
{
    static const QStringList incomplete{QStringLiteral("이번"), QStringLiteral("다음"), QStringLiteral("이번 주"),
                                        QStringLiteral("다음 주"), QStringLiteral("이번주"), QStringLiteral("다음주"),
                                        QStringLiteral("오전"), QStringLiteral("오후")};
    static const QRegularExpression minutes(QStringLiteral(R"(^(\d{1,2}분|반)$)"));
    static const QRegularExpression month(QStringLiteral(R"(^\d{1,2} ?월$)")), dayOfMonth(QStringLiteral(R"(^\d{1,2}일$)"));
    const QString words = normalized(value);
    if (incomplete.contains(words))
        return true;
    if (month.match(words).hasMatch())
        return dayOfMonth.match(normalized(next)).hasMatch();
    return words.endsWith(u'시') && minutes.match(normalized(next)).hasMatch();
}

} // namespace DateExpression
