#pragma once

#include "CalDAVState.h"
#include "CalDAVStatus.h"
#include "TodoItem.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

// The sync with a calendar server (CalDAV) as the desktop program sees it:
// what it published (status()) and the steps of the settings' calendar
// block. Every step only asks: the work runs elsewhere and never makes the
// interface wait; what it found or failed at comes back as a new status.
// The implementation (the sync service) lives in the sync module
// (shell/PhoneSyncModule.h), loaded after the first frame.
//
// Deliberately no QObject: the module's implementation must not need the
// program's own symbols. Main thread only.
class CalendarServerSync
{
public:
    virtual ~CalendarServerSync() = default;

    virtual const CalDAVStatus &status() const = 0;

    // Finds the user's lists at `server` and, when that works, keeps the
    // account (the password only in the secret store). `trustedCertificate`:
    // the SHA-256 fingerprint the user trusted; empty: only the system's
    // authorities.
    virtual void connectAccount(const QString &server, const QString &user, const QString &password, bool allowsHttp,
                                const QString &trustedCertificate) = 0;
    virtual void chooseList(const CalDAVState::List &list) = 0;
    // Makes a list named "제다주르" and chooses it.
    virtual void createList() = 0;
    virtual void syncNow() = 0;
    // Forgets the account and its password; the todos stay.
    virtual void disconnectAccount() = 0;
    // The todo file's list after a change here: a sync follows shortly.
    virtual void noteLocalTodos(const QList<TodoItem> &items) = 0;

    // Calls `onChange` (in `context`'s thread, until `context` is gone) after
    // the status changed.
    virtual void observeChanges(QObject *context, std::function<void()> onChange,
                                Qt::ConnectionType type = Qt::AutoConnection) = 0;
};
