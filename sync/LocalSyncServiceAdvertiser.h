#pragma once

#include "DiagnosticSink.h"

#include <QByteArray>
#include <QString>

#include <memory>

// Announces the sync service on the local network by DNS-SD: type
// "_zedazur._tcp" on the given port, named after this computer, with the TXT
// entries "tls"="1", "v"="3" and "id"=the 64-character hexadecimal
// certificate pin. Runs on Avahi's own thread. Without a reachable Avahi
// daemon it sends one line to `diagnostics` ("LocalSyncServer: DNS-SD …",
// from Avahi's thread too) and advertises nothing; sync works on
// regardless. Destroying the object withdraws the service.
class LocalSyncServiceAdvertiser
{
public:
    static constexpr const char *serviceType = "_zedazur._tcp";

    LocalSyncServiceAdvertiser(quint16 port, const QByteArray &hexadecimalPin,
                               DiagnosticSink diagnostics = writeStandardErrorLine);
    ~LocalSyncServiceAdvertiser();
    LocalSyncServiceAdvertiser(const LocalSyncServiceAdvertiser &) = delete;
    LocalSyncServiceAdvertiser &operator=(const LocalSyncServiceAdvertiser &) = delete;

    // True once a daemon accepted the service; may turn true later, when the
    // daemon answers after start-up.
    bool isAdvertised() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};
