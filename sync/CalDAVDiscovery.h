#pragma once

#include "CalDAVState.h"

#include <QList>
#include <QUrl>

class CalDAVConnection;

// Finds a user's task lists on a calendar server the way calendar programs
// do: the address given, else its /.well-known/caldav (RFC 6764), for the
// user's principal (current-user-principal), the principal's
// calendar-home-set, and in that home the calendar collections whose
// supported-calendar-component-set allows VTODO (one that names no set
// allows every component). An address that is itself such a list is found
// too. Also makes a new list for todos only (MKCALENDAR).
//
// Every step is a request on `connection` and throws what it throws, and
// CalDAVError (refused, unreadableAnswer) when the server shows no home.
class CalDAVDiscovery
{
public:
    struct Found {
        QUrl home;
        QList<CalDAVState::List> lists; // by name
    };

    CalDAVDiscovery(CalDAVConnection &connection, QUrl server);

    Found find();
    // A new list named `name` in `home`, its address made from a new UUID.
    CalDAVState::List create(const QUrl &home, const QString &name);

    // The address a user typed, as a URL: https:// when no scheme is given,
    // and a path that is at least "/". Invalid when it is no address.
    static QUrl serverUrl(const QString &typed);

private:
    struct Principal {
        QUrl principal;
        QUrl home;
        std::optional<CalDAVState::List> itself; // the address is a task list
    };
    Principal ask(const QUrl &url);
    QList<CalDAVState::List> listsIn(const QUrl &home);

    CalDAVConnection &m_connection;
    QUrl m_server;
};
