#pragma once

#include "DiagnosticSink.h"

#include <QObject>
#include <QString>

#include <memory>

class QSocketNotifier;

// One running desktop program per user session. The first start holds a
// lock file and listens on a local socket beside it; a later start finds the
// lock held, tells the running program over the socket to come forward, and
// should then exit. The lock is the kernel's (flock), which lets go when its
// process ends however it ends, so a program that crashed leaves nothing
// the next start must judge stale. The file names its holder as Qt's lock
// files do, for earlier versions of the program, which read it that way.
//
// Both live in $XDG_RUNTIME_DIR (private to the user), else in the
// temporary folder under a name that carries the user id. Its lines go to
// `diagnostics`. Main thread only.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // `folder` empty: the runtime folder described above.
    explicit SingleInstance(const QString &folder = {}, DiagnosticSink diagnostics = writeStandardErrorLine,
                            QObject *parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // True when this process is now the one instance (it listens from here
    // on). False when another instance runs: it has been asked to come
    // forward (waiting up to a few seconds for it to listen, as it may be
    // starting itself), and this process should exit.
    bool claim();

    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A later start asked this instance to come forward.
    void activationRequested();

private:
    bool lock();
    bool askRunningInstanceToActivate() const;
    void listen();
    void acceptConnections();

    const DiagnosticSink m_diagnostics;
    QString m_socketPath;
    QString m_lockPath;
    int m_lockFile = -1;
    // The listening socket (a plain Unix socket: Qt's local sockets would
    // load Qt Network and its libraries at every start) and its notifier.
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_listening;
};
