#include "CalDAVTestServer.h"

#include "CalDAVCertificate.h"
#include "LocalSyncTestClient.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <stdexcept>

namespace {

void runToEnd(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAllStandardError())).toStdString());
}

} // namespace

std::optional<QString> RadicaleServer::unavailable()
{
    for (const char *program : {"radicale", "htpasswd", "openssl"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return QStringLiteral("%1 is not installed (scripts/install-deps.sh installs it)").arg(QLatin1String(program));
    }
    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import caldav")});
    if (!probe.waitForFinished(30'000) || probe.exitCode() != 0)
        return QStringLiteral("python3-caldav is not installed (scripts/install-deps.sh installs it)");
    return std::nullopt;
}

RadicaleServer::RadicaleServer(Transport transport) : m_transport(transport), m_port(LocalSyncTestClient::unusedLoopbackPort())
{
    runToEnd(QStringLiteral("htpasswd"), {QStringLiteral("-B"), QStringLiteral("-b"), QStringLiteral("-c"), path(QStringLiteral("users")), user, password});
    QString config = QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n").arg(m_port);
    if (m_transport == Transport::tls) {
        makeCertificate();
        config += QStringLiteral("ssl = True\ncertificate = %1\nkey = %2\n").arg(path(QStringLiteral("cert.pem")), path(QStringLiteral("key.pem")));
    }
    config += QStringLiteral("[auth]\ntype = htpasswd\nhtpasswd_filename = %1\nhtpasswd_encryption = bcrypt\n"
                             "[storage]\nfilesystem_folder = %2\n[logging]\nlevel = warning\n")
                  .arg(path(QStringLiteral("users")), path(QStringLiteral("collections")));
    QFile file(path(QStringLiteral("config")));
    if (!file.open(QIODevice::WriteOnly) || file.write(config.toUtf8()) != config.toUtf8().size())
        throw std::runtime_error("cannot write the Radicale configuration");
}

RadicaleServer::~RadicaleServer()
{
    kill();
}

void RadicaleServer::makeCertificate()
{
    runToEnd(QStringLiteral("openssl"),
             {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
              QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
              QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-keyout"), path(QStringLiteral("key.pem")),
              QStringLiteral("-out"), path(QStringLiteral("cert.pem"))});
}

QString RadicaleServer::certificateFingerprint() const
{
    QFile file(path(QStringLiteral("cert.pem")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return CalDAVCertificate::fingerprintOfDer(QSslCertificate(file.readAll(), QSsl::Pem).toDer());
}

void RadicaleServer::start()
{
    kill();
    m_process = std::make_unique<QProcess>();
    // Its log stays in its folder: each request another app makes is an error line there.
    m_process->setStandardOutputFile(path(QStringLiteral("radicale.log")), QIODevice::Append);
    m_process->setStandardErrorFile(path(QStringLiteral("radicale.log")), QIODevice::Append);
    m_process->start(QStringLiteral("radicale"), {QStringLiteral("--config"), path(QStringLiteral("config"))});
    if (!m_process->waitForStarted(10'000))
        throw std::runtime_error("radicale did not start");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        QTcpSocket probe;
        probe.connectToHost(QStringLiteral("127.0.0.1"), m_port);
        if (probe.waitForConnected(200))
            return;
        if (m_process->state() == QProcess::NotRunning)
            throw std::runtime_error("radicale ended at start");
        QThread::msleep(50);
    }
    throw std::runtime_error("radicale did not answer in 20 s");
}

bool RadicaleServer::isRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void RadicaleServer::kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(10'000);
    m_process.reset();
}

QString RadicaleServer::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2/").arg(m_transport == Transport::tls ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
}

int RadicaleServer::storedMembers() const
{
    int count = 0;
    for (QDirIterator it(path(QStringLiteral("collections")), {QStringLiteral("*.ics")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++count;
    return count;
}

OtherCalDAVApp::OtherCalDAVApp(const RadicaleServer &server)
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(ZEDAZUR_CALDAV_OTHER_APP), server.url(), RadicaleServer::user, RadicaleServer::password});
    if (!m_process.waitForStarted(10'000))
        throw std::runtime_error("caldav-other-app did not start");
}

OtherCalDAVApp::~OtherCalDAVApp()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5'000))
        m_process.kill();
    m_process.waitForFinished(5'000);
}

QJsonValue OtherCalDAVApp::run(const QStringList &command)
{
    m_process.write(QJsonDocument(QJsonArray::fromStringList(command)).toJson(QJsonDocument::Compact) + '\n');
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(60'000))
            throw std::runtime_error(("caldav-other-app gave no answer to " + command.first()).toStdString());
    }
    const QJsonObject answer = QJsonDocument::fromJson(m_process.readLine()).object();
    if (answer.contains(QStringLiteral("error")))
        throw std::runtime_error(("caldav-other-app " + command.first() + ": " + answer.value(QStringLiteral("error")).toString()).toStdString());
    return answer.value(QStringLiteral("output"));
}

QString OtherCalDAVApp::makeList(const QString &name)
{
    return run({QStringLiteral("make-list"), name}).toString();
}

void OtherCalDAVApp::add(const QString &list, const QByteArray &calendar)
{
    run({QStringLiteral("add"), list, QString::fromUtf8(calendar)});
}

QJsonArray OtherCalDAVApp::todos(const QString &list)
{
    return run({QStringLiteral("todos"), list}).toArray();
}

QString OtherCalDAVApp::ical(const QString &list, const QString &uid)
{
    for (const QJsonValue &todo : todos(list)) {
        if (todo.toObject().value(QStringLiteral("uid")).toString() == uid)
            return todo.toObject().value(QStringLiteral("ical")).toString();
    }
    return {};
}

void OtherCalDAVApp::set(const QString &list, const QString &uid, const QString &name, const QString &value, const QString &lastModified)
{
    QStringList command{QStringLiteral("set"), list, uid, name, value};
    if (!lastModified.isEmpty())
        command.append(lastModified);
    run(command);
}

void OtherCalDAVApp::remove(const QString &list, const QString &uid)
{
    run({QStringLiteral("delete"), list, uid});
}
