#include "SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QByteArray activateMessage = QByteArrayLiteral("activate\n");

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists())
        return runtime;
    return QDir::tempPath();
}

QString baseName()
{
    // The runtime folder is the user's own; the temporary folder is shared.
    return qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")
        ? QStringLiteral("app.zedazur-%1").arg(::getuid())
        : QStringLiteral("app.zedazur");
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, DiagnosticSink diagnostics, QObject *parent)
    : QObject(parent),
      m_diagnostics(std::move(diagnostics)),
      m_socketPath((folder.isEmpty() ? runtimeFolder() : folder) + u'/' + baseName() + QStringLiteral(".socket")),
      m_lock((folder.isEmpty() ? runtimeFolder() : folder) + u'/' + baseName() + QStringLiteral(".lock"))
{
    // Stale only when its process is gone, never by age.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::claim()
{
    if (m_lock.tryLock()) {
        listen();
        return true;
    }
    if (!askRunningInstanceToActivate())
        m_diagnostics(QStringLiteral("ZedazurApp: another instance holds %1 but did not answer").arg(m_lock.fileName()));
    return false;
}

bool SingleInstance::askRunningInstanceToActivate() const
{
    const QDeadlineTimer deadline(3s);
    do {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(500)) {
            socket.write(activateMessage);
            return socket.waitForBytesWritten(1000);
        }
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

void SingleInstance::listen()
{
    // A socket left by a crashed instance would make listen() fail.
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath)) {
        m_diagnostics(QStringLiteral("ZedazurApp: later starts cannot reach this one: ") + m_server->errorString());
        return;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->canReadLine() && socket->readLine() == activateMessage)
                    Q_EMIT activationRequested();
            });
        }
    });
}
