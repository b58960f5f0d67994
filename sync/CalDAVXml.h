#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The WebDAV and CalDAV XML a calendar-server sync speaks: the request
// bodies it sends (PROPFIND, REPORT sync-collection and calendar-multiget,
// MKCALENDAR) and the one answer they get, a multistatus, read with Qt's
// stream reader. Names are written in Clark notation, "{DAV:}getetag".
namespace CalDAVXml {

inline const QString dav = QStringLiteral("DAV:");
inline const QString caldav = QStringLiteral("urn:ietf:params:xml:ns:caldav");
inline const QString calendarServer = QStringLiteral("http://calendarserver.org/ns/");

QString name(const QString &space, const QString &local); // "{space}local"

// One property of a member as found.
struct Property {
    // The element's text (a calendar's data, an ETag), whitespace kept.
    QString text;
    // The texts of its DAV:href children (a principal, a home set).
    QStringList hrefs;
    // Its child elements' names, and the "name" attribute of each where it
    // has one (the components of supported-calendar-component-set, the
    // kinds of resourcetype): "{space}local" or "{space}local=NAME".
    QStringList children;
};

struct Response {
    QString href; // as sent: percent-encoded, absolute path or URL
    // The status of the member as a whole ("404" for one removed since a
    // sync token); 0 when the answer has per-property statuses instead.
    int status = 0;
    // The properties found (a propstat of a 2xx status), by name.
    QHash<QString, Property> properties;
    std::optional<Property> property(const QString &space, const QString &local) const;
};

struct Multistatus {
    QList<Response> responses;
    QString syncToken; // the sync-collection answer's new token; empty otherwise
};

// Throws CalDAVError (unreadableAnswer) for text that is no multistatus.
Multistatus parse(const QByteArray &xml);

// Request bodies; `properties` in Clark notation.
QByteArray propfind(const QStringList &properties);
QByteArray syncCollection(const QString &token, const QStringList &properties);
QByteArray calendarMultiget(const QStringList &hrefs, const QStringList &properties);
// A new calendar collection for todos only, named `displayName`.
QByteArray makeTaskCalendar(const QString &displayName);

} // namespace CalDAVXml
