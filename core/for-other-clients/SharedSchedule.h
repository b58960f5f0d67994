#pragma once

#include "Instant.h"
#include "TodoItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

// Reads the widget's "big three" focus list from an app group's shared
// preferences and turns it into todos. The shared preferences of a group are
// the QSettings file named after the group in the user's config folder:
// <config>/<group>.conf, the file a plain QSettings(group) uses (native
// format, user scope). The widget stores its payload there as one JSON text
// under bigThreePayloadKey(). Stateless; any thread.
namespace SharedSchedule {

// "group.app.zedazur.home", the group the home-screen widget shares.
QString appGroupIdentifier();
// "bigThreeWidgetPayload"
QString bigThreePayloadKey();

// One slot of the widget; every key optional.
struct BigThreeItem {
    std::optional<QString> id;
    std::optional<qint64> index;
    std::optional<QString> title;
    std::optional<bool> done;
    std::optional<bool> enabled;
};

// Every key optional; `date` is the widget's day label and is not used.
struct BigThreePayload {
    std::optional<QString> date;
    std::optional<QList<BigThreeItem>> items;
    std::optional<double> updatedAt; // milliseconds since 1970-01-01T00:00:00Z

    // A JSON object; missing or null keys are absent. Throws TodoCodingError
    // for text that is not a JSON object or a present key of the wrong type.
    static BigThreePayload decode(const QByteArray &json);
};

// $XDG_CONFIG_HOME, default ~/.config.
QString userConfigDirectory();
// The group's preferences file in `configDirectory`; none when the
// identifier is empty or not a plain file name (it must not pick a path).
std::optional<QString> preferencesFilePath(const QString &appGroupIdentifier, const QString &configDirectory);

// The enabled, titled slots sorted by index (stable), as todos created at the
// payload's time (else now). None when the preferences cannot be read, hold
// no payload string, the payload does not decode or has no item list; an
// empty list when no slot qualifies. Reads the file only.
std::optional<QList<TodoItem>> loadTodayScheduleItems(const QString &appGroupIdentifier,
                                                      const QString &configDirectory = userConfigDirectory());

// The same UUID for the same text throughout one process run; it differs
// between runs because the string hash is seeded randomly per process.
QUuid stableID(const QString &text);

} // namespace SharedSchedule
