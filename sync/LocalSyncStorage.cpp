#include "LocalSyncStorage.h"

#include "LocalSyncMergeEngine.h"
#include "LocalSyncSecurity.h"
#include "LocalSyncStorageError.h"
#include "TodoDocumentCoding.h"

#include <QCoreApplication>
#include <QThread>

namespace {

void assertOnMainThread()
{
    Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
}

} // namespace

LocalSyncStorage::LocalSyncStorage(QString filePath, QString bootstrapDeviceID, TodosWrittenHandler onTodosWritten,
                                   Clock clock, DiagnosticSink diagnostics)
    // On the main thread, which never waits for another program's lock: a
    // busy file is tried again later (see LocalSyncServer).
    : m_repository(FileTodoRepository(filePath)
                       .recordingChanges(TodoChangeJournal::Source::sync, {}, clock, std::move(diagnostics))
                       .keepingSyncIDs()
                       .waitingForLock(std::chrono::milliseconds(0))),
      m_snapshots(filePath, m_repository.fileSystem()),
      m_bootstrapDeviceID(std::move(bootstrapDeviceID)),
      m_onTodosWritten(std::move(onTodosWritten)),
      m_clock(std::move(clock)),
      m_inputWatch({m_snapshots.currentPath(), filePath}, m_repository.fileSystem())
{
}

// Takes the first 32 characters of the hexadecimal pin, so a 64-character pin gives a 36-character
// ID.
QString LocalSyncStorage::bootstrapDeviceID(const QByteArray &certificatePin)
{
    return QStringLiteral("mac-") + LocalSyncSecurity::hexadecimalCertificatePin(certificatePin).left(32);
}

LocalSyncResponse LocalSyncStorage::fetchTodos()
{
    assertOnMainThread();
    LocalSyncDocument document;
    {
        const std::lock_guard lock(m_storageLock);
        document = reconcileLocalFileLocked();
        // A memo exists only when nothing was committed. The response is then encoded once and
        // kept, so later fetches and cachedFetchResponse reuse the same body.
        if (m_readMemo) {
            if (!m_readMemo->fetchResponse)
                m_readMemo->fetchResponse = LocalSyncResponse::document(LocalSyncResponse::ok, document);
            return *m_readMemo->fetchResponse;
        }
    }
    return LocalSyncResponse::document(LocalSyncResponse::ok, document);
}

std::optional<LocalSyncResponse> LocalSyncStorage::cachedFetchResponse()
{
    // try_to_lock makes this return nothing while a storage step holds the lock, instead of
    // blocking. The caller then takes the ordinary path.
    const std::unique_lock lock(m_storageLock, std::try_to_lock);
    if (!lock || !m_readMemo || !m_readMemo->fetchResponse || !m_inputWatch.unchangedSinceMark())
        return std::nullopt;
    return m_readMemo->fetchResponse;
}

LocalSyncResponse LocalSyncStorage::pushTodos(const LocalSyncPushRequest &request)
{
    using namespace LocalSyncMergeEngine;
    assertOnMainThread();
    std::optional<LocalSyncDocument> written;
    const LocalSyncResponse response = [&] {
        const std::lock_guard lock(m_storageLock);
        return retryingConcurrentChanges<LocalSyncResponse>([&]() -> std::optional<LocalSyncResponse> {
            Reconciled reconciled = readAndReconcileLocked();
            LocalSyncDocument current = std::move(reconciled.document);
            QList<TodoItem> fileItems = std::move(reconciled.fileItems);
            // Local edits not yet in the snapshot are committed first, so the revision the client
            // is compared against includes them.
            if (reconciled.changed) {
                std::optional<LocalSyncDocument> committed = commitLocked(current, fileItems);
                if (!committed)
                    return std::nullopt;
                current = std::move(*committed);
                fileItems = current.items;
            }
            // For example, a client at base revision 5 gets a conflict with the current document
            // once a local edit has just been committed as revision 6.
            if (request.baseRevision != current.revision)
                return LocalSyncResponse::document(LocalSyncResponse::conflict, current);
            const LocalSyncDocument merged = mergeExplicitPush(current, request);
            // A push that changes nothing is answered without writing, so the revision does not
            // move.
            if (hasSameContent(merged, current))
                return LocalSyncResponse::document(LocalSyncResponse::ok, merged);
            written = commitLocked(merged, fileItems);
            // A nullopt here means the file changed since it was read, and the whole attempt runs
            // again from a fresh read.
            if (!written)
                return std::nullopt;
            return LocalSyncResponse::document(LocalSyncResponse::ok, *written);
        });
    }();
    // The handler runs only when this request wrote something, and only after the storage lock is
    // released.
    if (written && m_onTodosWritten)
        m_onTodosWritten(written->items);
    return response;
}

LocalSyncDocument LocalSyncStorage::reconcileLocalFileLocked()
{
    return retryingConcurrentChanges<LocalSyncDocument>([&]() -> std::optional<LocalSyncDocument> {
        Reconciled reconciled = readAndReconcileLocked();
        if (!reconciled.changed)
            return std::move(reconciled.document);
        return commitLocked(reconciled.document, reconciled.fileItems);
    });
}

LocalSyncStorage::Inputs LocalSyncStorage::readInputsLocked()
{
    FileSystem &files = m_repository.fileSystem();
    // Marking before the read means a change made during the read still counts as a change at the
    // next unchangedSinceMark check.
    m_inputWatch.markBeforeRead();
    Inputs inputs;
    inputs.snapshot = files.readIfExists(m_snapshots.currentPath());
    inputs.todoFile = m_repository.withFileLock([&] { return files.readIfExists(filePath()); });
    return inputs;
}

LocalSyncStorage::Reconciled LocalSyncStorage::readAndReconcileLocked()
{
    // The first fast path skips reading when the watch saw nothing change. The second reuses the
    // memo when the re-read bytes are identical.
    if (m_readMemo && m_inputWatch.unchangedSinceMark())
        return m_readMemo->reconciled;
    Inputs inputs = readInputsLocked();
    if (m_readMemo && m_readMemo->inputs == inputs)
        return m_readMemo->reconciled;
    m_readMemo.reset();

    // Without a version-3 file the store may upgrade a version-2 one.
    const std::optional<LocalSyncReplicaSnapshot> snapshot =
        inputs.snapshot ? LocalSyncSnapshotStore::decodedSnapshot(*inputs.snapshot) : m_snapshots.loadSnapshotLocked();
    // The todo file is never recreated from a snapshot: its loss needs a person.
    if (snapshot && !inputs.todoFile)
        throw LocalSyncStorageError::missingDatabaseWithExistingSnapshot();
    QList<TodoItem> localItems = inputs.todoFile ? TodoDocumentCoding::decode(*inputs.todoFile) : QList<TodoItem>();

    std::optional<LocalSyncDocument> baseline;
    LocalSyncDocument remote;
    QString localDeviceID;
    if (snapshot) {
        remote = snapshot->document;
        baseline = remote;
        localDeviceID = snapshot->deviceID;
    } else {
        // With no snapshot there is no baseline: the remote side is an empty document at revision
        // 0 owned by the bootstrap ID.
        remote = {LocalSyncProtocol::currentVersion, 0, m_bootstrapDeviceID, {}, {}};
        localDeviceID = m_bootstrapDeviceID;
    }
    LocalSyncDocument reconciled =
        LocalSyncMergeEngine::reconcileReplica(localItems, baseline, remote, localDeviceID, m_clock());
    // True when the file holds edits that the snapshot's document does not yet contain.
    const bool changed = !LocalSyncMergeEngine::hasSameContent(reconciled, remote);
    Reconciled result{std::move(reconciled), std::move(localItems), changed};
    // A snapshot that did not come from the version-3 file is not memoized, so the next read goes
    // through the store again.
    if (!changed && inputs.snapshot)
        m_readMemo = ReadMemo{std::move(inputs), result, std::nullopt};
    return result;
}

std::optional<LocalSyncDocument> LocalSyncStorage::commitLocked(const LocalSyncDocument &document,
                                                                const QList<TodoItem> &fileItems)
{
    // The memo is dropped first because the file and the snapshot are about to change, even if the
    // write then fails.
    m_readMemo.reset();
    LocalSyncDocument next = LocalSyncMergeEngine::incrementingRevision(document);
    // If another writer changed the file since `fileItems` was read, nothing is written, the
    // snapshot included.
    if (!m_repository.replaceIfUnchanged(fileItems, document.items))
        return std::nullopt;
    m_snapshots.writeSnapshotLocked({LocalSyncProtocol::currentVersion, next.serverDeviceID, next});
    return next;
}

template <typename Result, typename Attempt>
Result LocalSyncStorage::retryingConcurrentChanges(Attempt &&attempt)
{
    for (int attempts = 1;; ++attempts) {
        std::optional<Result> result = attempt();
        if (result)
            return std::move(*result);
        if (attempts == maximumCommitAttempts)
            throw LocalSyncStorageError::todoFileBusy();
    }
}
