/*
 * Parses repeat words into a RecurrenceRule plus a from-completion flag. parse hands RRULE text
 * straight to RecurrenceRule::parse. Otherwise it normalizes the text, strips trailing completion
 * markers and passes the rest to named. named first tries the fixed names 평일 and 주말. It then
 * splits a period word, read by period, from an optional "on" part, which is read as weekdays for
 * weekly rules or a day of the month for monthly ones. continuesWith reuses period and weekdays so
 * the command-line reader can tell whether the next argument extends the repeat.
 */
#include "RepeatExpression.h"

#include "DateExpression.h"

#include <QRegularExpression>

#include <algorithm>

namespace RepeatExpression {
namespace {

using Frequency = RecurrenceRule::Frequency;

QString normalized(const QString &text)
{
    // NFC makes composed and decomposed Hangul compare equal, and simplified collapses runs of
    // spaces, which the single " ?" and " " in the patterns below rely on.
    return text.normalized(QString::NormalizationForm_C).toLower().simplified();
}

// "월,수", "월 수", "월수", "mon,wed": weekdays ascending; none when a word is
// no weekday.
std::optional<QList<RecurrenceRule::Weekday>> weekdays(const QString &text)
{
    QStringList words = text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    // Korean one-letter days may be run together: "월수금".
    if (words.size() == 1 && words.first().size() > 1 && !DateExpression::weekday(words.first())) {
        QStringList letters;
        for (QChar letter : words.first())
            letters.append(QString(letter));
        words = letters;
    }
    QList<int> days;
    for (const QString &word : words) {
        const std::optional<int> day = DateExpression::weekday(word);
        if (!day)
            return std::nullopt;
        // Repeated days are dropped and the rest sorted, so "수,월,수" gives Monday, Wednesday.
        if (!days.contains(*day))
            days.append(*day);
    }
    std::sort(days.begin(), days.end());
    QList<RecurrenceRule::Weekday> result;
    for (int day : days)
        result.append({0, day});
    return result;
}

std::optional<RecurrenceRule> rule(Frequency frequency, int interval)
{
    // Caps the interval to 1–999, so "0일마다" is rejected here even though the pattern accepts it.
    if (interval < 1 || interval > 999)
        return std::nullopt;
    RecurrenceRule made;
    made.frequency = frequency;
    made.interval = interval;
    return made;
}

// The frequency and interval a leading word names: 매주 1 week, 격주 2,
// "3주마다" 3, …
std::optional<RecurrenceRule> period(const QString &word)
{
    static const QList<std::pair<QStringList, std::pair<Frequency, int>>> words{
        {{QStringLiteral("매일"), QStringLiteral("daily")}, {Frequency::daily, 1}},
        {{QStringLiteral("매주"), QStringLiteral("weekly")}, {Frequency::weekly, 1}},
        {{QStringLiteral("격주"), QStringLiteral("biweekly")}, {Frequency::weekly, 2}},
        {{QStringLiteral("매월"), QStringLiteral("매달"), QStringLiteral("monthly")}, {Frequency::monthly, 1}},
        {{QStringLiteral("격월")}, {Frequency::monthly, 2}},
        {{QStringLiteral("매년"), QStringLiteral("yearly")}, {Frequency::yearly, 1}},
    };
    for (const auto &[names, made] : words) {
        if (names.contains(word))
            return rule(made.first, made.second);
    }
    static const QRegularExpression every(QStringLiteral(R"(^(\d{1,3}) ?(일|주|개월|달|년) ?마다$)"));
    const QRegularExpressionMatch match = every.match(word);
    if (!match.hasMatch())
        return std::nullopt;
    const QString unit = match.captured(2);
    // Both 개월 and 달 fall through to monthly.
    const Frequency frequency = unit == u"일" ? Frequency::daily
                                : unit == u"주" ? Frequency::weekly
                                : unit == u"년" ? Frequency::yearly
                                                : Frequency::monthly;
    return rule(frequency, match.captured(1).toInt());
}

std::optional<RecurrenceRule> named(const QString &words)
{
    if (words == QStringLiteral("평일") || words == QStringLiteral("weekdays")) {
        RecurrenceRule made;
        made.frequency = Frequency::weekly;
        made.byDay = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}};
        return made;
    }
    if (words == QStringLiteral("주말") || words == QStringLiteral("weekends")) {
        RecurrenceRule made;
        made.frequency = Frequency::weekly;
        made.byDay = {{0, 6}, {0, 7}};
        return made;
    }
    // The period, then what it is on: weekdays, a day of the month, 말일.
    static const QRegularExpression form(QStringLiteral(R"(^(\S+(?: ?마다)?)(?: (.+))?$)"));
    const QRegularExpressionMatch match = form.match(words);
    std::optional<RecurrenceRule> made = match.hasMatch() ? period(match.captured(1)) : std::nullopt;
    if (!made)
        return std::nullopt;
    const QString on = match.captured(2);
    // With no "on" part, byDay and byMonthDay keep RecurrenceRule's defaults.
    if (on.isEmpty())
        return made;
    if (made->frequency == Frequency::weekly) {
        const std::optional<QList<RecurrenceRule::Weekday>> days = weekdays(on);
        if (!days)
            return std::nullopt;
        made->byDay = *days;
        return made;
    }
    if (made->frequency == Frequency::monthly) {
        static const QRegularExpression monthDay(QStringLiteral(R"(^(\d{1,2}) ?일$)"));
        if (on == QStringLiteral("말일") || on == QStringLiteral("마지막 날") || on == QStringLiteral("last day")) {
            // -1 stands for the last day of the month.
            made->byMonthDay = {-1};
            return made;
        }
        const QRegularExpressionMatch day = monthDay.match(on);
        // "매월 15일" gives 15 and "매월 32일" is rejected. Daily and yearly periods followed by an "on"
        // part fall through to the final rejection.
        if (!day.hasMatch() || day.captured(1).toInt() < 1 || day.captured(1).toInt() > 31)
            return std::nullopt;
        made->byMonthDay = {day.captured(1).toInt()};
        return made;
    }
    return std::nullopt;
}

} // namespace

std::optional<Repeat> parse(const QString &text)
{
    // RRULE text skips normalize and marker stripping, so fromCompletion is always false for it.
    if (text.trimmed().startsWith(QLatin1String("FREQ="), Qt::CaseInsensitive) ||
        text.trimmed().startsWith(QLatin1String("RRULE:"), Qt::CaseInsensitive)) {
        const std::optional<RecurrenceRule> rule = RecurrenceRule::parse(text);
        return rule ? std::optional(Repeat{*rule, false}) : std::nullopt;
    }
    QString words = normalized(text);
    bool fromCompletion = false;
    // Every marker is tried in turn, not just the first match. "3일마다 완료 후" becomes "3일마다", and
    // "매일!" becomes "매일". The spaced markers need words before them.
    for (const QString &marker : {QStringLiteral("!"), QStringLiteral(" 완료 후"), QStringLiteral(" from completion")}) {
        if (words.endsWith(marker)) {
            words = words.chopped(marker.size()).trimmed();
            fromCompletion = true;
        }
    }
    const std::optional<RecurrenceRule> rule = named(words);
    return rule ? std::optional(Repeat{*rule, fromCompletion}) : std::nullopt;
}

QStringList examples()
{
    return {QStringLiteral("매일"),    QStringLiteral("평일"),      QStringLiteral("매주"),    QStringLiteral("격주"),
            QStringLiteral("매월"),    QStringLiteral("매월 말일"), QStringLiteral("매년"),    QStringLiteral("3일마다"),
            QStringLiteral("매일!")};
}

bool continuesWith(const QString &value, const QString &next)
{
    // Only weekly and monthly periods take an "on" part, as in named.
    const std::optional<RecurrenceRule> made = period(normalized(value));
    if (!made || (made->frequency != Frequency::weekly && made->frequency != Frequency::monthly))
        return false;
    QString word = normalized(next);
    // The "!" may end up on the next argument, as in "--repeat 매주 월,수!".
    if (word.endsWith(u'!'))
        word.chop(1);
    if (made->frequency == Frequency::weekly)
        return weekdays(word).has_value();
    // Accepts 말일 or a day like "15일". The 1–31 range is checked only in named.
    return word == QStringLiteral("말일") || QRegularExpression(QStringLiteral(R"(^\d{1,2} ?일$)")).match(word).hasMatch();
}

} // namespace RepeatExpression
