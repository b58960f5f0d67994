#pragma once

#include "CalDAVState.h"
#include "Instant.h"

#include <QList>
#include <QString>

#include <optional>

// What the desktop program shows of its calendar-server (CalDAV) sync: the
// account and its list, the last sync and its result, and what the settings
// block's steps found or failed at. A plain value; texts are plain Korean.
struct CalDAVStatus {
    bool loaded = false; // the account's state has been read
    std::optional<CalDAVState::Account> account;
    std::optional<CalDAVState::List> list;
    // When the last sync that succeeded ended (the stored time of the last
    // exchange until this program has synced).
    std::optional<Instant> lastSyncAt;
    QString lastError;                 // the last sync's failure; empty after a success
    bool working = false;              // a sync or a step runs
    // The lists of the account's server, found when connecting or asked.
    QList<CalDAVState::List> lists;
    // Why connecting, finding or making a list failed.
    QString setupError;
    // The SHA-256 fingerprint of a certificate a server was refused for
    // (untrusted, or not the trusted one), to show the user.
    QString refusedCertificate;

    friend bool operator==(const CalDAVStatus &, const CalDAVStatus &) = default;
};
