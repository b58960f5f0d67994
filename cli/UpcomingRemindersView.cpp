#include "UpcomingRemindersView.h"

#include "LocalDay.h"
#include "TimeText.h"
#include "TodoJsonOutput.h"
#include "TodoListView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using Role = TerminalStyle::Role;

namespace UpcomingRemindersView {

QStringList lines(const QList<ReminderPlanner::Upcoming> &upcoming, Instant now, const QTimeZone &zone,
                  const TerminalStyle &style)
{
    const int width = int(QString::number(upcoming.size()).size());
    const QDate today = LocalDay::day(now, zone);
    QStringList result;
    for (int index = 0; index < upcoming.size(); ++index) {
        const ReminderPlanner::Upcoming &reminder = upcoming[index];
        const QDateTime at = InstantClock::toDateTime(reminder.moment.at, zone);
        const QString when = TimeText::day(at.date(), today) + u' ' +
                             TimeText::clock(at.time().hour() * 60 + at.time().minute());
        result.append(QStringLiteral("%1  %2  %3  %4 (%5)")
                          .arg(style.paint(QString::number(index + 1).rightJustified(width), Role::number),
                               style.paint(TodoListView::shortID(reminder.todo.id), Role::identifier), when,
                               reminder.todo.title, TimeText::reminderSetting(reminder.moment.minutesBefore)));
    }
    return result;
}

QByteArray json(const QList<ReminderPlanner::Upcoming> &upcoming)
{
    QJsonArray array;
    for (const ReminderPlanner::Upcoming &reminder : upcoming) {
        QJsonObject object{{QStringLiteral("at"), TodoJsonOutput::isoInstant(reminder.moment.at)},
                           {QStringLiteral("id"), reminder.todo.id.toString(QUuid::WithoutBraces).toUpper()},
                           {QStringLiteral("title"), reminder.todo.title}};
        if (reminder.moment.minutesBefore)
            object.insert(QStringLiteral("minutesBefore"), *reminder.moment.minutesBefore);
        else
            object.insert(QStringLiteral("deadlineMorning"), true);
        array.append(object);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

} // namespace UpcomingRemindersView
