#include "HeadlessSyncService.h"

#include "Instant.h"
#include "LocalSyncSecurity.h"
#include "MobileSyncManager.h"
#include "PosixError.h"
#include "QrCode.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <stdexcept>

namespace {

// The signals that end the service, blocked in every thread and read from a
// signalfd instead.
class TerminationSignals
{
public:
    TerminationSignals()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        // Before any thread starts, so that every thread inherits the mask
        // and no thread is picked to run the default action.
        if (pthread_sigmask(SIG_BLOCK, &m_set, &m_previous) != 0)
            throw std::runtime_error("pthread_sigmask failed");
        m_fd = ::signalfd(-1, &m_set, SFD_NONBLOCK | SFD_CLOEXEC);
        if (m_fd < 0) {
            pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
            throw PosixError::fromErrno(QStringLiteral("signalfd"), QStringLiteral("SIGINT/SIGTERM"));
        }
    }
    ~TerminationSignals()
    {
        ::close(m_fd);
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    int fd() const { return m_fd; }
    // Consumes the pending signals; true when there was one.
    bool take()
    {
        signalfd_siginfo info{};
        bool any = false;
        while (::read(m_fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
            any = true;
        return any;
    }

private:
    sigset_t m_set{};
    sigset_t m_previous{};
    int m_fd = -1;
};

// The secret store's choice, which the desktop program logs in English,
// as the tool tells its user.
QString toldInKorean(const QString &line)
{
    static const QRegularExpression noService(QStringLiteral(R"(^SecretStore: no Secret Service \((.*)\), storing secrets in (.*)$)"));
    if (line == QStringLiteral("SecretStore: using the Secret Service"))
        return QStringLiteral("zedazur: 서버 키와 연결 토큰은 데스크톱 키링(Secret Service)에 보관해요.");
    if (const QRegularExpressionMatch match = noService.match(line); match.hasMatch()) {
        return QStringLiteral("zedazur: 데스크톱 키링(Secret Service)이 응답하지 않아 서버 키와 연결 토큰을 비공개 파일에 보관해요: %1 (%2)")
            .arg(match.captured(2), match.captured(1));
    }
    return line;
}

QString localTime(Instant instant)
{
    return InstantClock::toDateTime(instant).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

void HeadlessSyncService::print(const QString &line)
{
    std::fprintf(m_out, "%s\n", line.toUtf8().constData());
    std::fflush(m_out);
}

void HeadlessSyncService::printPairingQrCode(const LocalSyncPairingURI &uri)
{
    // On a terminal the colours are set, so the code scans on a light
    // background too; piped, the text stays plain.
    const bool isTerminal = ::isatty(::fileno(m_out)) == 1;
    print(QStringLiteral("휴대폰으로 이 QR 코드를 찍으면 주소, 인증서 핀과 코드가 한 번에 들어가요:"));
    print(QrCode::encode(uri.text().toUtf8()).terminalText(isTerminal).chopped(1));
    print(uri.text());
}

void HeadlessSyncService::note(const QString &line)
{
    diagnose(QStringLiteral("zedazur: ") + line);
}

void HeadlessSyncService::diagnose(const QString &line)
{
    std::fprintf(m_err, "%s\n", toldInKorean(line).toUtf8().constData());
    std::fflush(m_err);
}

int HeadlessSyncService::run(const Options &options)
{
    TerminationSignals signals;
    static int argc = 1;
    static char name[] = "zedazur";
    static char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);

    MobileSyncManagerOptions managerOptions;
    managerOptions.server.bindAddress = options.bindAddress;
    managerOptions.server.port = options.port;
    managerOptions.remembersSwitch = options.enablesSetting;
    MobileSyncManager manager(
        options.filePath, {},
        [this](const QList<TodoItem> &items) { print(QStringLiteral("받음: 할 일 %1개를 저장했어요").arg(items.size())); },
        std::move(managerOptions), m_clock, [this](const QString &line) { diagnose(line); });
    QObject::connect(&manager, &MobileSyncManager::lastPairedDeviceChanged, &manager, [this, &manager] {
        if (manager.lastPairedDeviceName())
            print(QStringLiteral("연결됨: %1").arg(*manager.lastPairedDeviceName()));
    });

    const auto refusal = [&manager](const QString &fallback) {
        return std::runtime_error(manager.securityError().value_or(fallback).toStdString());
    };
    if (!manager.credentials())
        throw refusal(QStringLiteral("동기화 자격증명을 준비하지 못했어요"));
    if (options.pair) {
        manager.beginPairing();
        if (!manager.pairingCode())
            throw refusal(QStringLiteral("연결 코드를 만들지 못했어요"));
    } else {
        manager.setEnabled(true);
    }
    if (!manager.isEnabled() || !manager.isListening()) {
        throw refusal(QStringLiteral("동기화 서버를 열지 못했어요 (주소 %1, 포트 %2)")
                          .arg(options.bindAddress.isEmpty() ? QStringLiteral("모든 주소") : options.bindAddress)
                          .arg(options.port));
    }
    if (const std::optional<MobileSyncPairingCode> &code = manager.pairingCode()) {
        print(code->value);
        print(QStringLiteral("만료: %1 (한 번만 쓸 수 있어요)").arg(localTime(code->expiresAt)));
        printPairingQrCode(*manager.pairingURI());
    }
    note(QStringLiteral("동기화 서버가 포트 %1에서 기다려요. 인증서 핀: %2. 끝내려면 Ctrl+C를 누르세요.")
             .arg(manager.listeningPort())
             .arg(LocalSyncSecurity::hexadecimalCertificatePin(manager.tlsIdentity()->certificatePin)));

    QSocketNotifier notifier(signals.fd(), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &application, [&signals] {
        if (signals.take())
            QCoreApplication::quit();
    });
    QCoreApplication::exec();
    note(QStringLiteral("동기화 서버를 멈췄어요."));
    return 0;
}
