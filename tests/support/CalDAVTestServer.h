#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// Debian's Radicale as a real CalDAV server for tests and benchmarks: on
// 127.0.0.1 only, in a temporary folder, with one user checked against an
// htpasswd file of bcrypt hashes, plain http or TLS with a self-signed
// certificate made for it.
class RadicaleServer
{
public:
    enum class Transport { http, tls };

    inline static const QString user = QStringLiteral("alice");
    inline static const QString password = QStringLiteral("radicale-test-password");

    // Why no server can run here (a program missing); none when one can.
    static std::optional<QString> unavailable();

    explicit RadicaleServer(Transport transport = Transport::http);
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer &) = delete;
    RadicaleServer &operator=(const RadicaleServer &) = delete;

    // Starts (again, on the same port and storage) and waits until it answers.
    void start();
    bool isRunning() const;
    // SIGKILL, as a crash or a pulled cable would end it.
    void kill();
    // A new self-signed certificate, used from the next start().
    void makeCertificate();

    QString url() const; // "http(s)://127.0.0.1:PORT/"
    quint16 port() const { return m_port; }
    // The SHA-256 fingerprint of the current certificate, upper-case hex.
    QString certificateFingerprint() const;
    // How many members the server stores in all its lists.
    int storedMembers() const;

private:
    QString path(const QString &name) const { return m_folder.filePath(name); }

    Transport m_transport;
    QTemporaryDir m_folder;
    quint16 m_port;
    std::unique_ptr<QProcess> m_process;
};

// Another calendar app on the server, through Debian's python3-caldav
// (tests/support/caldav-other-app.py), one process answering one command at
// a time. A failure throws std::runtime_error with its reason.
class OtherCalDAVApp
{
public:
    explicit OtherCalDAVApp(const RadicaleServer &server);
    ~OtherCalDAVApp();
    OtherCalDAVApp(const OtherCalDAVApp &) = delete;
    OtherCalDAVApp &operator=(const OtherCalDAVApp &) = delete;

    QString makeList(const QString &name);
    void add(const QString &list, const QByteArray &calendar);
    // [{"url", "uid", "ical"}]
    QJsonArray todos(const QString &list);
    // The calendar text of the todo with `uid`; empty when there is none.
    QString ical(const QString &list, const QString &uid);
    void set(const QString &list, const QString &uid, const QString &name, const QString &value, const QString &lastModified = {});
    void remove(const QString &list, const QString &uid);

private:
    QJsonValue run(const QStringList &command);

    QProcess m_process;
};
