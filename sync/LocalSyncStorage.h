#pragma once

#include "Clock.h"
#include "DiagnosticSink.h"
#include "FileTodoRepository.h"
#include "LocalSyncDocument.h"
#include "LocalSyncFileWatch.h"
#include "LocalSyncPushRequest.h"
#include "LocalSyncResponse.h"
#include "LocalSyncSnapshotStore.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

// The storage side of the sync routes: folds the computer's todo file into
// the committed sync document, answers fetches and pushes, and commits new
// revisions (the todo file first, then the replica snapshot beside it).
//
// Threads: fetchTodos and pushTodos run on the main thread (the thread of
// the Qt event loop, where the application edits the todo file too) and take
// storageLock for all their file work; *Locked functions require it held.
// onTodosWritten runs on the calling thread after the lock was released.
//
// A commit replaces the todo file only if it still holds what this request
// read from it (compare-and-swap under the file lock); when another process
// wrote it in between, the request starts over from the new contents, so
// that process's edit is never overwritten.
//
// When both files still hold exactly the bytes of the last request that found
// nothing to commit, that request's document (and its encoded answer) is
// reused instead of decoding and merging again: the same bytes always
// reconcile to the same document. While the kernel reports no change of
// either file since that read (LocalSyncFileWatch), they are not even read
// again; otherwise they are read and compared byte for byte.
class LocalSyncStorage
{
public:
    using TodosWrittenHandler = std::function<void(const QList<TodoItem> &items)>;

    // How often a request starts over at once after the todo file changed
    // under it; then it throws LocalSyncStorageError::todoFileBusy, having
    // written nothing, and the server tries again a little later.
    static constexpr int maximumCommitAttempts = 3;

    // A change journal that cannot be written (the commit stands) is
    // reported through `diagnostics`.
    LocalSyncStorage(QString filePath, QString bootstrapDeviceID, TodosWrittenHandler onTodosWritten,
                     Clock clock = InstantClock::now, DiagnosticSink diagnostics = writeStandardErrorLine);
    LocalSyncStorage(const LocalSyncStorage &) = delete;
    LocalSyncStorage &operator=(const LocalSyncStorage &) = delete;

    // "mac-" and the first 32 hexadecimal digits of the certificate pin: the
    // computer's device identifier until a snapshot names one.
    static QString bootstrapDeviceID(const QByteArray &certificatePin);

    const QString &filePath() const { return m_repository.filePath(); }
    const LocalSyncSnapshotStore &snapshotStore() const { return m_snapshots; }
    std::mutex &storageLock() { return m_storageLock; }

    // GET /todos: 200 with the current document. Throws on storage errors
    // (todoFileBusy when other writers kept changing the file).
    LocalSyncResponse fetchTodos();
    // Any thread, never waiting: the answer fetchTodos would give, when it is
    // already encoded and neither file has changed since; else nothing (the
    // storage lock is busy, or the files must be read).
    std::optional<LocalSyncResponse> cachedFetchResponse();
    // POST /todos: 409 with the current document when the push was made on
    // another revision; 200 with the document unchanged when the push adds
    // nothing; else commits revision + 1, calls onTodosWritten once and
    // answers 200 with it. Throws on storage and merge errors.
    LocalSyncResponse pushTodos(const LocalSyncPushRequest &request);

    // The current committed document, after committing the computer's own
    // edits and deletions when there are any. Throws LocalSyncStorageError
    // (a snapshot without todo file, a snapshot naming two devices),
    // PosixError, TodoCodingError, LocalSyncMergeError.
    LocalSyncDocument reconcileLocalFileLocked();

private:
    // The document read from disk and reconciled, with what the file held.
    struct Reconciled {
        LocalSyncDocument document; // revision as committed so far
        QList<TodoItem> fileItems;
        bool changed = false; // differs from the committed snapshot
    };
    // The raw bytes of the version-3 snapshot and the todo file; none when missing.
    struct Inputs {
        std::optional<QByteArray> snapshot;
        std::optional<QByteArray> todoFile;
        friend bool operator==(const Inputs &, const Inputs &) = default;
    };
    // The last reconciliation that needed no commit, kept with its inputs.
    struct ReadMemo {
        Inputs inputs;
        Reconciled reconciled;
        std::optional<LocalSyncResponse> fetchResponse; // encoded on first use
    };

    Inputs readInputsLocked();
    // Leaves m_readMemo set exactly when the result needs no commit and was
    // read from a version-3 snapshot.
    Reconciled readAndReconcileLocked();
    // Saves the items if the file still holds `fileItems`, then writes the
    // snapshot at revision + 1 and returns that document. Nothing when the
    // file changed meanwhile. Throws revisionExhausted before any write.
    std::optional<LocalSyncDocument> commitLocked(const LocalSyncDocument &document,
                                                  const QList<TodoItem> &fileItems);
    // Runs `attempt` until it does not report a concurrent change.
    template <typename Result, typename Attempt>
    Result retryingConcurrentChanges(Attempt &&attempt);

    const FileTodoRepository m_repository;
    const LocalSyncSnapshotStore m_snapshots;
    const QString m_bootstrapDeviceID;
    const TodosWrittenHandler m_onTodosWritten;
    const Clock m_clock;
    std::mutex m_storageLock;
    // Guarded by m_storageLock. Set only while it holds what the last
    // reconciliation returned; every commit clears it.
    std::optional<ReadMemo> m_readMemo;
    // Guarded by m_storageLock. Marked before every read of the two files.
    LocalSyncFileWatch m_inputWatch;
};
