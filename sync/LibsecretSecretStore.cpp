/*
 * Keeps secrets in the session's Secret Service through libsecret. connect opens the service on a
 * detached thread and waits up to a timeout; on success the store owns one SecretService
 * reference, which the destructor releases. Every operation holds m_mutex and searches with one
 * fixed schema. add checks for an item with the full identity before storing into the default
 * collection; update and remove apply a change to every match through changeEveryMatch;
 * copyMatching loads and returns one secret. GLib objects are held in unique_ptr aliases whose
 * deleters free them on every return path, and each GError maps to locked or notAvailable.
 */
#include "LibsecretSecretStore.h"

#include <libsecret/secret.h>

#include <condition_variable>
#include <functional>
#include <thread>

namespace {

const SecretSchema &schema()
{
    // Searches and stores use this schema. The entry with a null name ends the attribute list, as
    // libsecret requires.
    static const SecretSchema definition{
        .name = "app.zedazur.Secret",
        .flags = SECRET_SCHEMA_NONE,
        .attributes = {
            {"class", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"label", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"application-tag", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return definition;
}

// Every stored value carries this content type.
constexpr const char *valueContentType = "application/octet-stream";

struct ErrorDeleter {
    void operator()(GError *error) const { g_error_free(error); }
};
using Error = std::unique_ptr<GError, ErrorDeleter>;

struct ObjectDeleter {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T>
using Object = std::unique_ptr<T, ObjectDeleter>;

struct TableDeleter {
    void operator()(GHashTable *table) const { g_hash_table_unref(table); }
};
using Table = std::unique_ptr<GHashTable, TableDeleter>;

struct ValueDeleter {
    void operator()(SecretValue *value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, ValueDeleter>;

struct ItemListDeleter {
    // g_list_free_full unrefs each item and then frees the list itself.
    void operator()(GList *items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListDeleter>;

Table attributeTable(const QList<std::pair<QString, QString>> &attributes)
{
    // With g_free as the key and value destructors, the table owns g_strdup copies, so the
    // temporary UTF-8 buffers may die after each insert.
    Table table(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    for (const auto &[name, text] : attributes)
        g_hash_table_insert(table.get(), g_strdup(name.toUtf8().constData()), g_strdup(text.toUtf8().constData()));
    return table;
}

std::int32_t statusOf(const GError *error)
{
    // Only SECRET_ERROR_IS_LOCKED maps to locked; any other error, a D-Bus failure for example,
    // maps to notAvailable.
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED))
        return SecretStatus::locked;
    return SecretStatus::notAvailable;
}

struct SearchResult {
    std::int32_t status = SecretStatus::success;
    ItemList items;
};

SearchResult search(SecretService *service, const QList<std::pair<QString, QString>> &attributes, int flags)
{
    GError *failure = nullptr;
    // The temporary attribute table lives until the end of the full expression, which covers the
    // synchronous call.
    ItemList items(secret_service_search_sync(service, &schema(), attributeTable(attributes).get(),
                                              static_cast<SecretSearchFlags>(flags), nullptr, &failure));
    const Error error(failure);
    if (error)
        return {statusOf(error.get()), nullptr};
    for (GList *entry = items.get(); entry; entry = entry->next) {
        // If any match is still locked, for instance because an unlock prompt was refused, the
        // whole search reports locked and drops the items.
        if (secret_item_get_locked(SECRET_ITEM(entry->data)))
            return {SecretStatus::locked, nullptr};
    }
    return {SecretStatus::success, std::move(items)};
}

// Applies `change` to every item the query matches, unlocking them first;
// itemNotFound when none does. Stops at the first failure.
std::int32_t changeEveryMatch(SecretService *service, const SecretItemAttributes &query,
                              const std::function<gboolean(SecretItem *, GError **)> &change)
{
    // SECRET_SEARCH_ALL returns every match instead of only the first, and SECRET_SEARCH_UNLOCK
    // asks for the matches to be unlocked.
    const SearchResult found = search(service, query.queryText(), SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
    if (found.status != SecretStatus::success)
        return found.status;
    // An empty GList is a null pointer, so a null list means no match.
    if (!found.items)
        return SecretStatus::itemNotFound;
    for (GList *entry = found.items.get(); entry; entry = entry->next) {
        GError *failure = nullptr;
        // The gboolean result is ignored; only the GError decides failure.
        change(SECRET_ITEM(entry->data), &failure);
        if (const Error error{failure})
            return statusOf(error.get());
    }
    return SecretStatus::success;
}

Value secretValue(const QByteArray &bytes)
{
    return Value(secret_value_new(bytes.constData(), bytes.size(), valueContentType));
}

// One connection attempt on a thread of its own, so that a bus or a service
// that never answers (GDBus does not cancel its handshake) cannot hold the
// caller past the timeout. An abandoned attempt finishes, or times out in
// GDBus, on its own thread and drops what it got.
struct ConnectionAttempt {
    // Guards finished, abandoned, service and whyNot between the worker thread and the waiting
    // caller.
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    bool abandoned = false;
    SecretService *service = nullptr; // owned once finished, unless abandoned
    QString whyNot;
    // Shared with the worker so the caller can cancel the worker's calls on timeout.
    const Object<GCancellable> cancellable{g_cancellable_new()};
};

QString messageOf(const Error &error)
{
    return QString::fromUtf8(error->message);
}

// The session's Secret Service with a default collection, or null with the reason.
SecretService *openService(GCancellable *cancellable, QString &whyNot)
{
    GError *failure = nullptr;
    const Object<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, cancellable, &failure));
    if (const Error error{failure}) {
        whyNot = messageOf(error);
        return nullptr;
    }
    // The session bus going away must not end the process; the store then fails instead.
    g_dbus_connection_set_exit_on_close(bus.get(), FALSE);

    Object<SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, &failure));
    if (const Error error{failure}) {
        whyNot = messageOf(error);
        return nullptr;
    }
    // A service without a default collection (a keyring daemon nobody set up)
    // would ask for a new keyring on the first write, which a headless session cannot answer.
    const Object<SecretCollection> collection(
        secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, cancellable, &failure));
    if (const Error error{failure}) {
        whyNot = messageOf(error);
        return nullptr;
    }
    if (!collection) {
        whyNot = QStringLiteral("the Secret Service has no default keyring");
        return nullptr;
    }
    // release() passes the service reference to the caller; every failure above unrefs it through
    // its Object.
    return service.release();
}

} // namespace

std::unique_ptr<LibsecretSecretStore> LibsecretSecretStore::connect(std::chrono::milliseconds timeout, QString *whyNot)
{
    // Held by a shared_ptr so the detached thread and the caller each keep the attempt alive until
    // the later one is done.
    const auto attempt = std::make_shared<ConnectionAttempt>();
    std::thread([attempt] {
        QString reason;
        SecretService *service = openService(attempt->cancellable.get(), reason);
        const std::lock_guard lock(attempt->mutex);
        // When the caller has given up, nobody else will take the service, so the thread releases
        // it.
        if (attempt->abandoned && service)
            g_object_unref(service);
        attempt->service = attempt->abandoned ? nullptr : service;
        attempt->whyNot = reason;
        attempt->finished = true;
        attempt->finishedChanged.notify_all();
    }).detach();

    std::unique_lock lock(attempt->mutex);
    // The predicate guards against spurious wakeups; wait_for returns false only when the timeout
    // passes with the attempt still unfinished.
    if (!attempt->finishedChanged.wait_for(lock, timeout, [&] { return attempt->finished; })) {
        // Set under the lock, so the thread sees it when it finishes and drops its service.
        attempt->abandoned = true;
        lock.unlock();
        g_cancellable_cancel(attempt->cancellable.get());
        if (whyNot)
            *whyNot = QStringLiteral("no answer within %1 ms").arg(timeout.count());
        return nullptr;
    }
    if (!attempt->service) {
        if (whyNot)
            *whyNot = attempt->whyNot;
        return nullptr;
    }
    // The store takes the reference that the thread left in the attempt.
    return std::unique_ptr<LibsecretSecretStore>(new LibsecretSecretStore(attempt->service));
}

LibsecretSecretStore::LibsecretSecretStore(SecretService *service) : m_service(service) {}

LibsecretSecretStore::~LibsecretSecretStore()
{
    // Releases the reference taken over in connect.
    g_object_unref(m_service);
}

std::int32_t LibsecretSecretStore::add(const SecretItemAttributes &item, const QByteArray &value)
{
    const std::lock_guard guard(m_mutex);
    const QList<std::pair<QString, QString>> identity = item.storedText();
    // The duplicate test uses the full stored identity without unlocking, so a matching locked
    // item makes add answer locked.
    const SearchResult existing = search(m_service, identity, SECRET_SEARCH_NONE);
    if (existing.status != SecretStatus::success)
        return existing.status;
    if (existing.items)
        return SecretStatus::duplicateItem;
    GError *failure = nullptr;
    // Stores into the default collection, labelled with the item's display name.
    secret_service_store_sync(m_service, &schema(), attributeTable(identity).get(), SECRET_COLLECTION_DEFAULT,
                              item.displayName().toUtf8().constData(), secretValue(value).get(), nullptr, &failure);
    const Error error(failure);
    return error ? statusOf(error.get()) : SecretStatus::success;
}

std::int32_t LibsecretSecretStore::update(const SecretItemAttributes &query, const QByteArray &value)
{
    const std::lock_guard guard(m_mutex);
    // One SecretValue serves every match.
    const Value secret = secretValue(value);
    return changeEveryMatch(m_service, query, [&secret](SecretItem *item, GError **failure) {
        return secret_item_set_secret_sync(item, secret.get(), nullptr, failure);
    });
}

SecretStore::ReadResult LibsecretSecretStore::copyMatching(const SecretItemAttributes &query)
{
    const std::lock_guard guard(m_mutex);
    // Without SECRET_SEARCH_ALL only the first match comes back; SECRET_SEARCH_LOAD_SECRETS
    // fetches its secret in the same call, so secret_item_get_secret can return it.
    const SearchResult found = search(m_service, query.queryText(), SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
    if (found.status != SecretStatus::success)
        return {found.status, {}};
    if (!found.items)
        return {};
    const Value secret(secret_item_get_secret(SECRET_ITEM(found.items->data)));
    // A secret that is still not loaded is reported as locked.
    if (!secret)
        return {SecretStatus::locked, {}};
    gsize size = 0;
    const gchar *bytes = secret_value_get(secret.get(), &size);
    return {SecretStatus::success, QByteArray(bytes, static_cast<qsizetype>(size))};
}

std::int32_t LibsecretSecretStore::remove(const SecretItemAttributes &query)
{
    const std::lock_guard guard(m_mutex);
    return changeEveryMatch(m_service, query, [](SecretItem *item, GError **failure) {
        // Every match is deleted in turn, stopping at the first failure.
        return secret_item_delete_sync(item, nullptr, failure);
    });
}
