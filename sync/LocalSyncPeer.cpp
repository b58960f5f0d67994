#include "LocalSyncPeer.h"

#include "LocalSyncPeerError.h"
#include "LocalSyncProtocol.h"
#include "UuidHash.h"

#include <QUuid>

namespace {

QList<TodoItem> itemsOf(const std::optional<LocalSyncDocument> &document)
{
    // Before any sync there is no document, so the baseline is empty: every local item is new and
    // nothing becomes a tombstone.
    return document ? document->items : QList<TodoItem>();
}

// A tombstone for every item of the baseline the local list no longer has.
QList<LocalSyncTombstone> localDeletions(const QList<TodoItem> &baseline, const QList<TodoItem> &local,
                                         const QString &deviceID, Instant now)
{
    UuidSet present;
    for (const TodoItem &item : local)
        present.insert(item.id);
    QList<LocalSyncTombstone> tombstones;
    for (const TodoItem &item : baseline) {
        // Each tombstone is stamped with the same time and this device's identifier.
        if (!present.contains(item.id))
            tombstones.append({item.id, now, deviceID});
    }
    return tombstones;
}

// Failures that happen before anything was sent to a server with the
// expected certificate.
bool isOtherAddressWorthTrying(LocalSyncPeerError::Kind kind)
{
    using Kind = LocalSyncPeerError::Kind;
    return kind == Kind::connectionFailed || kind == Kind::tlsFailed || kind == Kind::invalidCertificate ||
           kind == Kind::certificatePinMismatch;
}

} // namespace

LocalSyncPeer::LocalSyncPeer(QString statePath, FileTodoRepository repository, LocalSyncPeerOptions options,
                             Clock clock)
    : m_statePath(std::move(statePath)),
      m_repository(repository.keepingSyncIDs()),
      m_options(options),
      m_clock(std::move(clock))
{
}

LocalSyncPeerState LocalSyncPeer::pairedState() const
{
    // Throws notPaired when no state file can be loaded.
    std::optional<LocalSyncPeerState> state = LocalSyncPeerState::load(m_statePath, m_repository.fileSystem());
    if (!state) {
        throw LocalSyncPeerError(LocalSyncPeerError::Kind::notPaired,
                                 QStringLiteral("아직 연결한 서버가 없어요. 먼저 'zedazur peer pair'로 연결해 주세요."));
    }
    return *state;
}

LocalSyncPeerClient LocalSyncPeer::client(const LocalSyncPeerState &state) const
{
    const std::optional<LocalSyncPeerEndpoint> endpoint = LocalSyncPeerEndpoint::parse(state.server);
    // A saved server address that no longer parses is reported as unreadable state.
    if (!endpoint) {
        throw LocalSyncPeerError(LocalSyncPeerError::Kind::unreadableState,
                                 QStringLiteral("연결 정보 파일의 서버 주소가 올바르지 않아요: %1").arg(state.server));
    }
    return LocalSyncPeerClient(*endpoint, m_options.timeout);
}

LocalSyncPeerState LocalSyncPeer::pair(const LocalSyncPeerEndpoint &endpoint, const QString &code,
                                       const QString &deviceName)
{
    return store(endpoint, LocalSyncPeerClient(endpoint, m_options.timeout).pair(code, deviceName), deviceName);
}

LocalSyncPeerState LocalSyncPeer::pair(const LocalSyncPairingURI &uri, const QString &deviceName)
{
    std::optional<LocalSyncPeerError> failure;
    // Hosts are tried in order and the first successful pairing is stored; failures that can be
    // retried fall through to the next host.
    for (const QString &host : uri.hosts) {
        const LocalSyncPeerEndpoint endpoint{host, uri.port};
        try {
            const LocalSyncPeerClient client(endpoint, m_options.timeout);
            return store(endpoint, client.pair(uri.code, deviceName, uri.certificatePin), deviceName);
        } catch (const LocalSyncPeerError &error) {
            // Past the pin check the server is the right one: trying it again
            // at another address would only spend an attempt of the code.
            if (!isOtherAddressWorthTrying(error.kind()))
                throw;
            // A pin mismatch gets its own message naming the address, and it replaces any earlier
            // failure.
            if (error.kind() == LocalSyncPeerError::Kind::certificatePinMismatch) {
                failure = LocalSyncPeerError(error.kind(),
                                             QStringLiteral("%1의 서버 인증서가 연결 QR 코드의 핀과 달라요. 다른 기기일 수 "
                                                            "있어 아무것도 보내지 않았어요.")
                                                 .arg(endpoint.text()));
            } else if (!failure || error.kind() != LocalSyncPeerError::Kind::connectionFailed) {
                // An address that did not answer says less than one that did.
                failure = error;
            }
        }
    }
    // Only reached with an empty host list, since each tried host either returns, rethrows or sets
    // a failure.
    if (!failure) {
        throw LocalSyncPeerError(LocalSyncPeerError::Kind::connectionFailed,
                                 QStringLiteral("연결 QR 코드에 주소가 없어요."));
    }
    throw *failure;
}

LocalSyncPeerState LocalSyncPeer::store(const LocalSyncPeerEndpoint &endpoint,
                                        const LocalSyncPeerClient::Pairing &pairing, const QString &deviceName)
{
    LocalSyncPeerState state;
    state.server = endpoint.text();
    state.certificatePin = pairing.certificatePin;
    state.token = pairing.token;
    // A fresh identifier on every pairing; the new state carries no last document, so the next
    // sync starts from an empty baseline.
    state.deviceID = QStringLiteral("peer-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    state.deviceName = deviceName;
    state.save(m_statePath, m_repository.fileSystem());
    return state;
}

void LocalSyncPeer::accept(LocalSyncPeerState &state, const QList<TodoItem> &baseline, const LocalSyncDocument &document,
                           SyncChangeReport &report)
{
    QList<TodoItem> current, merged;
    m_repository.update([&](TodoState &file) {
        current = file.items;
        UuidSet here, before;
        for (const TodoItem &item : current)
            here.insert(item.id);
        for (const TodoItem &item : baseline)
            before.insert(item.id);
        // Deleted here since the baseline: the tombstone wins.
        QList<TodoItem> incoming = document.items;
        // Drops server items that were in the baseline but were deleted here, so a local deletion
        // is not undone; with baseline {a, b}, local {a} and server {a, b}, b stays deleted.
        incoming.removeIf([&](const TodoItem &item) { return before.contains(item.id) && !here.contains(item.id); });
        merged = FileTodoRepository::rebasedItems(baseline, incoming, current);
        file = TodoState(merged);
    });
    report.recordChanges(SyncChangeReport::Side::local, current, merged);
    report.recordMerge(baseline, current, document.items, merged);
    state.lastDocument = document;
    state.lastSyncAt = m_clock();
    state.save(m_statePath, m_repository.fileSystem());
}

LocalSyncPeer::Summary LocalSyncPeer::pull()
{
    LocalSyncPeerState state = pairedState();
    const LocalSyncDocument document = client(state).fetchTodos(state.certificatePin, state.token);
    Summary summary{document.revision, document.items.size(), 0, {}};
    // The previous document's items are the baseline for merging the fetched one.
    accept(state, itemsOf(state.lastDocument), document, summary.report);
    return summary;
}

LocalSyncPeer::Summary LocalSyncPeer::push()
{
    LocalSyncPeerState state = pairedState();
    const LocalSyncPeerClient server = client(state);
    SyncChangeReport report;
    for (int attempt = 1; attempt <= maximumPushAttempts; ++attempt) {
        // Reloaded on each attempt, because a refused attempt's accept() changed the file.
        const QList<TodoItem> local = m_repository.load();
        const QList<TodoItem> baseline = itemsOf(state.lastDocument);
        // Base revision 0 means this peer never received a document.
        const LocalSyncPushRequest request{
            LocalSyncProtocol::currentVersion,
            state.lastDocument ? state.lastDocument->revision : 0,
            state.deviceID,
            local,
            localDeletions(baseline, local, state.deviceID, m_clock()),
        };
        const LocalSyncPeerClient::PushOutcome outcome = server.pushTodos(state.certificatePin, state.token, request);
        if (!outcome.accepted) {
            // Refused as stale: the server's changes since the baseline come
            // in, and the local edits go out again on the new revision.
            accept(state, baseline, outcome.document, report);
            continue;
        }
        // Accepted on the baseline's revision, so the server held the
        // baseline: the answer is that plus what was sent, as the server
        // merged it.
        report.recordChanges(SyncChangeReport::Side::remote, baseline, outcome.document.items);
        report.recordMerge(baseline, local, baseline, outcome.document.items);
        // The sent list is the baseline here, so edits made to the file while the push was in
        // flight are rebased onto the server's answer.
        accept(state, local, outcome.document, report);
        // The attempt number reports how many tries it took.
        return {outcome.document.revision, local.size(), attempt, report};
    }
    // Reached only after every attempt was refused as stale.
    throw LocalSyncPeerError(LocalSyncPeerError::Kind::conflictsPersist,
                             QStringLiteral("서버의 할 일이 계속 바뀌어 %1번 모두 보내지 못했어요. 잠시 뒤 다시 해 주세요.")
                                 .arg(maximumPushAttempts));
}
