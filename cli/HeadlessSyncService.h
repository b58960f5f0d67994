#pragma once

#include "Clock.h"

#include <QString>

struct LocalSyncPairingURI;

#include <cstdio>
#include <optional>

// `zedazur serve`: the sync service without any window. Runs a
// MobileSyncManager with sync switched on over the todo file on a Qt event
// loop until SIGINT or SIGTERM arrives, then stops the server and returns.
// The server runs for this process's lifetime only: the desktop program's
// "mobileSync.enabled" setting is left as it was unless `enablesSetting`.
// The signals are taken through a signalfd watched by the event loop, so
// nothing runs inside a signal handler.
//
// Call on the main thread before any other thread exists (the signals are
// blocked for the whole process first); no QCoreApplication may exist yet.
class HeadlessSyncService
{
public:
    struct Options {
        QString filePath;
        QString bindAddress; // empty: every interface
        quint16 port = 4567;
        // Opens a pairing window at start and prints its code alone on the
        // first line of `out`, then its expiry, then the pairing QR code
        // (LocalSyncPairingURI) in Unicode half blocks and its text.
        bool pair = false;
        // Also switches the desktop program's sync on ("mobileSync.enabled").
        bool enablesSetting = false;
    };

    // The clock times the pairing window and the server's stamps; the
    // server's diagnostic lines go to `err` as they are.
    HeadlessSyncService(std::FILE *out, std::FILE *err, Clock clock = InstantClock::now)
        : m_out(out), m_err(err), m_clock(std::move(clock))
    {
    }

    // 0 after a signal ended the service; throws std::runtime_error with the
    // Korean reason when sync cannot be switched on or the port not bound.
    int run(const Options &options);

private:
    void print(const QString &line);
    void printPairingQrCode(const LocalSyncPairingURI &uri);
    void note(const QString &line);
    // Any thread.
    void diagnose(const QString &line);

    std::FILE *m_out;
    std::FILE *m_err;
    Clock m_clock;
};
