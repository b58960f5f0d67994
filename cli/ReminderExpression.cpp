#include "ReminderExpression.h"

#include <QRegularExpression>

#include <algorithm>

namespace ReminderExpression {
namespace {

std::optional<int> minutesBefore(const QString &word)
{
    static const QStringList atStart{QStringLiteral("정각"), QStringLiteral("시작"), QStringLiteral("시작할 때"),
                                     QStringLiteral("시작할때"), QStringLiteral("0")};
    if (atStart.contains(word))
        return 0;
    if (word == QStringLiteral("하루전") || word == QStringLiteral("하루 전"))
        return 24 * 60;
    // Up to 5 digits, an optional space, a unit and an optional 전: "10분전", "10 m" and "1d" all
    // match, and 분 or m count as plain minutes.
    static const QRegularExpression before(QStringLiteral(R"(^(\d{1,5}) ?(분|시간|일|m|h|d) ?(?:전)?$)"));
    const QRegularExpressionMatch match = before.match(word);
    if (!match.hasMatch())
        return std::nullopt;
    const QString unit = match.captured(2);
    const qint64 factor = unit == u"시간" || unit == u"h" ? 60 : unit == u"일" || unit == u"d" ? 24 * 60 : 1;
    const qint64 minutes = match.captured(1).toLongLong() * factor;
    return minutes <= TodoReminders::maximumMinutesBefore ? std::optional(int(minutes)) : std::nullopt;
}

} // namespace

std::optional<TodoReminders> parse(const QString &text)
{
    static const QStringList deadline{QStringLiteral("마감"), QStringLiteral("마감일"), QStringLiteral("마감일 아침"),
                                      QStringLiteral("마감 아침"), QStringLiteral("deadline")};
    TodoReminders reminders;
    // Lowercasing first lets "Deadline" and "10M" match. SkipEmptyParts drops the gaps in ",,",
    // and text with no pieces at all yields no reminders rather than an empty set.
    const QStringList words = text.normalized(QString::NormalizationForm_C).toLower().split(u',', Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    for (const QString &piece : words) {
        const QString word = piece.simplified();
        if (deadline.contains(word)) {
            reminders.onDeadlineMorning = true;
            continue;
        }
        const std::optional<int> minutes = minutesBefore(word);
        if (!minutes)
            return std::nullopt;
        // Equal values such as "정각, 0" collapse to a single 0.
        if (!reminders.minutesBefore.contains(*minutes))
            reminders.minutesBefore.append(*minutes);
    }
    // "1시간전, 5분전" ends up as [5, 60].
    std::sort(reminders.minutesBefore.begin(), reminders.minutesBefore.end());
    return reminders;
}

QStringList examples()
{
    return {QStringLiteral("정각"),    QStringLiteral("5분전"),  QStringLiteral("10분전"), QStringLiteral("30분전"),
            QStringLiteral("1시간전"), QStringLiteral("1일전"), QStringLiteral("마감일")};
}

} // namespace ReminderExpression
