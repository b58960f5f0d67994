#include "shell/SingleInstance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>

#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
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

// The socket's address, or nothing when the path is too long for one.
std::optional<sockaddr_un> socketAddress(const QString &path)
{
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    if (bytes.size() >= qsizetype(sizeof address.sun_path))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return address;
}

// One later start's connection: its first line, read as it arrives.
void readActivation(int fd, SingleInstance *instance, const std::function<void()> &activate)
{
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, instance);
    auto received = std::make_shared<QByteArray>();
    QObject::connect(notifier, &QSocketNotifier::activated, instance, [notifier, received, fd, activate] {
        char buffer[64];
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (count > 0) {
            received->append(buffer, count);
            if (received->size() < activateMessage.size())
                return;
            if (received->startsWith(activateMessage))
                activate();
        }
        // The line is in, or the connection ended or failed: done with it.
        notifier->setEnabled(false);
        notifier->deleteLater();
    });
    QObject::connect(notifier, &QObject::destroyed, [fd] { ::close(fd); });
}

} // namespace

SingleInstance::SingleInstance(const QString &folder, DiagnosticSink diagnostics, QObject *parent)
    : QObject(parent),
      m_diagnostics(std::move(diagnostics)),
      m_socketPath((folder.isEmpty() ? runtimeFolder() : folder) + u'/' + baseName() + QStringLiteral(".socket")),
      m_lockPath((folder.isEmpty() ? runtimeFolder() : folder) + u'/' + baseName() + QStringLiteral(".lock"))
{
}

SingleInstance::~SingleInstance()
{
    if (m_listener >= 0) {
        m_listening.reset();
        ::close(m_listener);
        ::unlink(QFile::encodeName(m_socketPath).constData());
    }
    // The lock file stays: removed, a start that had opened it already and
    // one that creates it anew could each hold a lock on a different file.
    if (m_lockFile >= 0)
        ::close(m_lockFile);
}

bool SingleInstance::claim()
{
    if (lock()) {
        listen();
        return true;
    }
    if (!askRunningInstanceToActivate())
        m_diagnostics(QStringLiteral("ZedazurApp: another instance holds %1 but did not answer").arg(m_lockPath));
    return false;
}

bool SingleInstance::lock()
{
    const int fd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    // The holder as Qt's lock files name it, which earlier versions of the
    // program read: they take a lock whose process has ended as stale, and
    // an empty file as held.
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n'
        + QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n'
        + QSysInfo::machineHostName().toUtf8() + '\n';
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, holder.constData(), size_t(holder.size()), 0) != holder.size())
        m_diagnostics(QStringLiteral("ZedazurApp: could not name this process in %1: %2").arg(m_lockPath, qt_error_string(errno)));
    m_lockFile = fd;
    return true;
}

bool SingleInstance::askRunningInstanceToActivate() const
{
    const std::optional<sockaddr_un> address = socketAddress(m_socketPath);
    if (!address)
        return false;
    const QDeadlineTimer deadline(3s);
    do {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        // A connect or write that would wait (a full backlog) gives up
        // after half a second and tries again.
        const timeval timeout{0, 500'000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) == 0) {
            const bool written = ::write(fd, activateMessage.constData(), size_t(activateMessage.size()))
                == activateMessage.size();
            ::close(fd);
            return written;
        }
        ::close(fd);
        QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

void SingleInstance::listen()
{
    const auto fail = [this](const QString &reason) {
        m_diagnostics(QStringLiteral("ZedazurApp: later starts cannot reach this one: ") + reason);
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
    };
    const std::optional<sockaddr_un> address = socketAddress(m_socketPath);
    if (!address)
        return fail(QStringLiteral("the socket path is too long: ") + m_socketPath);
    // A socket left by a crashed instance would make bind() fail.
    ::unlink(address->sun_path);
    m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return fail(qt_error_string(errno));
    // Only this user may connect; nobody can before listen().
    if (::bind(m_listener, reinterpret_cast<const sockaddr *>(&*address), sizeof *address) != 0
        || ::chmod(address->sun_path, S_IRUSR | S_IWUSR) != 0 || ::listen(m_listener, SOMAXCONN) != 0)
        return fail(qt_error_string(errno));
    m_listening = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_listening.get(), &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
}

void SingleInstance::acceptConnections()
{
    int fd;
    while ((fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0)
        readActivation(fd, this, [this] { Q_EMIT activationRequested(); });
}
