#pragma once

#include "CalDAVState.h"
#include "CalDAVStatus.h"
#include "CalDAVSync.h"
#include "TodoItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QThread;
class SecretStore;

// What the tests replace; the program uses the defaults.
struct CalDAVSyncServiceOptions {
    // Where the password lives; null: SecretStoreFactory::processStore(),
    // first asked on the service's own thread (the keyring may take seconds
    // to answer). Must outlive the service.
    SecretStore *secretStore = nullptr;
    // A sync this long after the todos last changed here.
    std::chrono::milliseconds afterLocalChange{2000};
    // And one this often.
    std::chrono::milliseconds period{5 * 60 * 1000};
    // The syncs' own settings (zone, clock, timeouts); the service makes them
    // skip rather than wait when another sync of the file runs.
    CalDAVSync::Options sync;
};

// The sync with a calendar server as the desktop program runs it: at start,
// a couple of seconds after the todos change here, every few minutes and on
// syncNow(); and the settings block's steps (connect an account, find or
// make a list, choose one, disconnect). Every step that touches the network,
// the secret store or a file runs on a thread of the service's own, one at a
// time in the order asked (syncs asked while one waits are one sync), so the
// interface never waits for a server; what it found comes back on the
// service's thread, published as status() with changed().
//
// Main thread only (the thread the object lives in); destroying it stops
// what runs and waits for its thread.
class CalDAVSyncService : public QObject
{
    Q_OBJECT

public:
    using Status = CalDAVStatus;

    explicit CalDAVSyncService(QString todoFilePath, CalDAVSyncServiceOptions options = {}, QObject *parent = nullptr);
    ~CalDAVSyncService() override;
    CalDAVSyncService(const CalDAVSyncService &) = delete;
    CalDAVSyncService &operator=(const CalDAVSyncService &) = delete;

    const Status &status() const { return m_status; }

    // Finds the user's lists at `server` (as `zedazur caldav add` does) and,
    // when that works, keeps the account and its password. The password is
    // held only until it is in the secret store. (By value: a caller may pass
    // what the status holds, which this clears.)
    void connectAccount(QString server, QString user, QString password, bool allowsHttp, QString trustedCertificate = {});
    void findLists();
    // Syncs with `list` from now on, then syncs.
    void chooseList(const CalDAVState::List &list);
    // Makes a list named "제다주르", chooses it and syncs.
    void createList();
    void syncNow();
    // The todo file's list after a change here: a sync follows shortly,
    // unless it is the list the last sync left.
    void noteLocalTodos(const QList<TodoItem> &items);
    // Forgets the account: its password and its state; the todos stay. Also
    // what deleting all local data does (the todo store has removed the
    // state file by then: the password is the account's last read).
    void disconnectAccount();

Q_SIGNALS:
    void changed();
    // A sync changed the todo file.
    void todoFileWritten();

private:
    // Runs on the service's thread; returns what to do on the main thread.
    using Work = std::function<std::function<void()>()>;
    struct Job {
        Work work;
        bool isSync = false;
    };

    void enqueue(Job job);
    void runNext();
    Work loading();
    Work syncing();
    // A settings step: `body` runs on the service's thread, and its failure
    // becomes the status' setupError (and refusedCertificate).
    Work setupStep(std::function<std::function<void()>()> body);
    void useList(const std::optional<CalDAVState::List> &chosen); // none: make one
    // The account as stored; throws CalDAVError (notConfigured, passwordMissing).
    CalDAVState storedState() const;
    QString storedPassword(const CalDAVState &state);
    void publish(const std::function<void(Status &)> &change);
    // The secret store, chosen on first use; only on the service's thread.
    SecretStore &secrets();
    bool canSync() const { return m_status.account && m_status.list; }

    QString m_todoFilePath;
    CalDAVSyncServiceOptions m_options;
    Status m_status;
    std::unique_ptr<QThread> m_thread;
    QObject *m_worker = nullptr; // lives on m_thread
    std::deque<Job> m_jobs;
    bool m_running = false;
    std::shared_ptr<CalDAVSync> m_sync; // the sync that runs, to stop it
    SecretStore *m_store = nullptr;
    QTimer m_afterChange;
    QTimer m_periodic;
    // The todo file's list as the last sync left it.
    std::optional<QList<TodoItem>> m_lastSynced;
};
