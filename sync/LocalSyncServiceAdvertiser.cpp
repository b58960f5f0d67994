/*
 * Publishes the sync service through Avahi's threaded poll. The constructor fills the State,
 * creates the client and starts the poll thread. When the client reports it is running, publish
 * adds the service with its TXT entries to an entry group and commits it. A name collision,
 * whether reported at once or later by the group, picks an alternative name and publishes again.
 * `advertised` follows the group's state and is read from the owner's thread, so it is atomic.
 */
#include "LocalSyncServiceAdvertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>

#include <atomic>
#include <string>

// Everything below the constructor runs on Avahi's poll thread, which holds
// the poll lock while it calls back; the owner takes the same lock.
struct LocalSyncServiceAdvertiser::State {
    DiagnosticSink diagnostics;
    quint16 port = 0;
    // Built once by the constructor as "id=" followed by the pin, and passed to Avahi as one TXT
    // string.
    std::string idEntry;
    // Empty until the first publish fills it with the host name; after a collision it holds the
    // alternative name, which later publishes keep.
    std::string name;
    AvahiThreadedPoll *poll = nullptr;
    AvahiClient *client = nullptr;
    AvahiEntryGroup *group = nullptr;
    std::atomic<bool> advertised = false;

    void report(const char *what, int error) const
    {
        diagnostics(QStringLiteral("LocalSyncServer: DNS-SD %1: %2")
                        .arg(QString::fromUtf8(what), QString::fromUtf8(avahi_strerror(error))));
    }

    // The group is created only on the first call and reused afterwards, after being reset, so it
    // is the one groupChanged reports on.
    void publish(AvahiClient *owner)
    {
        if (!group)
            group = avahi_entry_group_new(owner, &State::groupChanged, this);
        if (!group) {
            report("registration failed", avahi_client_errno(owner));
            return;
        }
        if (name.empty())
            name = avahi_client_get_host_name(owner);
        int error = avahi_entry_group_add_service(group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                                        name.c_str(), serviceType, nullptr, nullptr, port, "tls=1",
                                                        "v=3", idEntry.c_str(), nullptr);
        // A collision reported by the add itself is handled by recursion: each pass takes the next
        // alternative name until the add stops colliding.
        if (error == AVAHI_ERR_COLLISION) {
            rename();
            publish(owner);
            return;
        }
        // The commit runs only if the add succeeded, and `error` holds the code of whichever step
        // failed.
        if (error < 0 || (error = avahi_entry_group_commit(group)) < 0)
            report("registration failed", error);
    }

    void rename()
    {
        // Avahi allocates the returned string, so it is copied into `name` before avahi_free
        // releases it.
        char *alternative = avahi_alternative_service_name(name.c_str());
        name = alternative;
        avahi_free(alternative);
    }

    static void groupChanged(AvahiEntryGroup *group, AvahiEntryGroupState groupState, void *userdata)
    {
        auto *state = static_cast<State *>(userdata);
        switch (groupState) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            state->advertised = true;
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            // Another machine took the name: take the next one.
            state->advertised = false;
            state->rename();
            // The group is emptied first so that the service can be added again under the new
            // name.
            avahi_entry_group_reset(group);
            state->publish(avahi_entry_group_get_client(group));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            state->advertised = false;
            state->report("registration failed", avahi_client_errno(avahi_entry_group_get_client(group)));
            break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING:
            break;
        }
    }

    static void clientChanged(AvahiClient *client, AvahiClientState clientState, void *userdata)
    {
        auto *state = static_cast<State *>(userdata);
        switch (clientState) {
        // Also reached again after a host name change, so the service is published once more into
        // the reset group.
        case AVAHI_CLIENT_S_RUNNING:
            state->publish(client);
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The host name is changing: withdraw until the daemon is running again.
            state->advertised = false;
            // The group is null when the client changes state before it has ever been running.
            if (state->group)
                avahi_entry_group_reset(state->group);
            break;
        case AVAHI_CLIENT_FAILURE:
            state->advertised = false;
            state->report("daemon connection lost", avahi_client_errno(client));
            break;
        case AVAHI_CLIENT_CONNECTING:
            break;
        }
    }
};

LocalSyncServiceAdvertiser::LocalSyncServiceAdvertiser(quint16 port, const QByteArray &hexadecimalPin,
                                                       DiagnosticSink diagnostics)
    : m_state(std::make_unique<State>())
{
    // These fields must be set before avahi_client_new, because its first callback may already
    // publish with them.
    m_state->diagnostics = std::move(diagnostics);
    m_state->port = port;
    m_state->idEntry = "id=" + hexadecimalPin.toStdString();
    m_state->poll = avahi_threaded_poll_new();
    // With no poll, `client` stays null and the destructor returns at once.
    if (!m_state->poll) {
        m_state->diagnostics(QStringLiteral("LocalSyncServer: DNS-SD unavailable: cannot create a poll thread"));
        return;
    }
    int error = 0;
    // The first state callback runs inside avahi_client_new, before the poll thread starts.
    m_state->client = avahi_client_new(avahi_threaded_poll_get(m_state->poll), AvahiClientFlags(0),
                                       &State::clientChanged, m_state.get(), &error);
    if (!m_state->client) {
        m_state->report("unavailable, the service is not advertised", error);
        return;
    }
    avahi_threaded_poll_start(m_state->poll);
}

LocalSyncServiceAdvertiser::~LocalSyncServiceAdvertiser()
{
    if (!m_state->poll)
        return;
    // Stopping the thread first means no callback can run while the client is freed or while State
    // is destroyed after this body.
    avahi_threaded_poll_stop(m_state->poll);
    if (m_state->client)
        avahi_client_free(m_state->client); // frees the entry group too, withdrawing the service
    avahi_threaded_poll_free(m_state->poll);
}

bool LocalSyncServiceAdvertiser::isAdvertised() const
{
    // This is an atomic load, so it can be called while the poll thread updates the value.
    return m_state->advertised;
}
