/*
 * Runs the sync module's commands behind one exported entry point. The entry point shares the
 * tool's FileSystem, sends "caldav …" commands to CalDAVCommands, and gives the rest to a Commands
 * object bound to the tool's Context. serve turns flags into HeadlessSyncService options. Each
 * peer command makes a LocalSyncPeer over the stored peer state and the repository. printSync
 * merges the pull and push reports, journals any values a conflict discarded, and prints either
 * JSON or Korean lines. Failures reach the tool as UsageError or as whatever the peer or service
 * throws.
 */
#include "SyncCommands.h"

#include "CalDAVCommands.h"
#include "FileTodoRepository.h"
#include "HeadlessSyncService.h"
#include "LocalSyncPairingURI.h"
#include "LocalSyncPeer.h"
#include "LocalSyncSecurity.h"
#include "SyncReportView.h"
#include "SystemErrorText.h"
#include "TerminalStyle.h"
#include "TodoChangeJournal.h"
#include "TodoFieldText.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>

#include <limits>

#include <unistd.h>

using CommandLine::Options;
using CommandLine::UsageError;

namespace {

// A number, unless the server sent one that no signed 64-bit integer holds.
QJsonValue revisionJson(quint64 revision)
{
    // A quint64 above 2^63−1 would turn negative as a qint64, so it is written as a decimal string
    // instead; 42 stays the number 42.
    if (revision > quint64(std::numeric_limits<qint64>::max()))
        return QString::number(revision);
    return qint64(revision);
}

class Commands
{
public:
    explicit Commands(const SyncCommands::Context &context) : m_context(context) {}

    int serve(Options &options)
    {
        options.expectPositional(0, 0, QStringLiteral("serve는 옵션만 받아요"));
        HeadlessSyncService::Options service;
        service.bindAddress = options.value(QStringLiteral("bind")).value_or(QString());
        if (const auto port = options.value(QStringLiteral("port"))) {
            bool ok = false;
            // toUInt rejects signs and non-digits, and "70000" parses but fails the range check.
            // "0" is accepted and passed on unchanged.
            const uint value = port->toUInt(&ok);
            if (!ok || value > 65535)
                throw UsageError{QStringLiteral("--port 값은 0에서 65535 사이의 정수여야 해요: %1").arg(*port)};
            service.port = static_cast<quint16>(value);
        }
        service.pair = options.has(QStringLiteral("pair"));
        service.enablesSetting = options.has(QStringLiteral("enable-setting"));
        service.filePath = m_context.repository.filePath();
        // run blocks until a signal ends the service, and its return value becomes the command's
        // exit code.
        return HeadlessSyncService(m_context.out, m_context.err, m_context.clock).run(service);
    }

    QString readPairingCode()
    {
        // The prompt is shown only when input is a terminal, and it goes to err so piped output on
        // out stays clean.
        if (::isatty(::fileno(m_context.in))) {
            std::fprintf(m_context.err, "연결 코드(10자리): ");
            std::fflush(m_context.err);
        }
        // fgets reads at most 255 bytes of one line, and trimmed removes its newline. End of input
        // before any line raises a usage error.
        char line[256] = {};
        if (!std::fgets(line, sizeof line, m_context.in))
            throw UsageError{QStringLiteral("표준 입력에서 연결 코드를 읽지 못했어요")};
        return QString::fromUtf8(line).trimmed();
    }

    LocalSyncPeer peer()
    {
        // Each call builds a fresh peer over the default state path; peerSync takes one and uses
        // it for both steps.
        return LocalSyncPeer(LocalSyncPeerState::defaultPath(), m_context.repository, {}, m_context.clock);
    }

    int peerPair(Options &options)
    {
        // Without --name, the normalized host name becomes the device name.
        const QString name = options.value(QStringLiteral("name"))
                           .value_or(LocalSyncSecurity::normalizedDeviceName(QSysInfo::machineHostName()));
        const LocalSyncPeerState state = pairFromArguments(options.positional, name);
        m_context.print(QStringLiteral("연결했어요: %1 (기기 이름 %2)").arg(state.server, state.deviceName));
        m_context.print(QStringLiteral("서버 인증서 핀: %1").arg(LocalSyncSecurity::hexadecimalCertificatePin(state.certificatePin)));
        return 0;
    }

    LocalSyncPeerState pairFromArguments(const QStringList &arguments, const QString &deviceName)
    {
        // A single argument that looks like a pairing URI takes the QR path, and a malformed URI's
        // ParseError becomes a usage error carrying its message.
        if (arguments.size() == 1 && LocalSyncPairingURI::looksLikePairingURI(arguments[0])) {
            try {
                return peer().pair(LocalSyncPairingURI::parse(arguments[0]), deviceName);
            } catch (const LocalSyncPairingURI::ParseError &error) {
                throw UsageError{QString::fromUtf8(error.what())};
            }
        }
        // Otherwise it expects host:port and an optional code; with only the address, the code is
        // read from input.
        if (arguments.isEmpty() || arguments.size() > 2)
            throw UsageError{QStringLiteral("peer pair에는 연결 QR 코드의 주소나, 호스트:포트와 연결 코드가 필요해요")};
        const std::optional<LocalSyncPeerEndpoint> endpoint = LocalSyncPeerEndpoint::parse(arguments[0]);
        if (!endpoint)
            throw UsageError{QStringLiteral("서버 주소는 호스트:포트 형식이어야 해요: %1").arg(arguments[0])};
        const QString code = arguments.size() == 2 ? arguments[1] : readPairingCode();
        // The code is checked before any connection is made.
        if (!LocalSyncSecurity::isValidPairingCode(code))
            throw UsageError{QStringLiteral("연결 코드는 숫자 10자리여야 해요")};
        return peer().pair(*endpoint, code, deviceName);
    }

    int peerPull(Options &options)
    {
        options.expectPositional(0, 0, QStringLiteral("peer pull은 인자를 받지 않아요"));
        printSync(options, QStringLiteral("peer pull"), peer().pull(), std::nullopt);
        return 0;
    }

    int peerPush(Options &options)
    {
        options.expectPositional(0, 0, QStringLiteral("peer push는 인자를 받지 않아요"));
        printSync(options, QStringLiteral("peer push"), std::nullopt, peer().push());
        return 0;
    }

    int peerSync(Options &options)
    {
        options.expectPositional(0, 0, QStringLiteral("peer sync는 인자를 받지 않아요"));
        LocalSyncPeer peer = this->peer();
        // If the pull throws, nothing is printed and the push never runs.
        const LocalSyncPeer::Summary pulled = peer.pull();
        std::optional<LocalSyncPeer::Summary> pushed;
        try {
            pushed = peer.push();
        } catch (...) {
            // What the pull did has landed: say so before the push's failure.
            printSync(options, QStringLiteral("peer sync"), pulled, std::nullopt);
            throw;
        }
        printSync(options, QStringLiteral("peer sync"), pulled, pushed);
        return 0;
    }

    void printSync(const Options &options, const QString &command, const std::optional<LocalSyncPeer::Summary> &pulled,
                   const std::optional<LocalSyncPeer::Summary> &pushed)
    {
        // Pulled changes are appended before pushed ones, so the printed order follows the order
        // of the steps.
        SyncChangeReport report;
        for (const std::optional<LocalSyncPeer::Summary> *step : {&pulled, &pushed}) {
            if (*step)
                report.append((*step)->report);
        }
        // Recording happens before output in both modes, so the JSON can report
        // lostValuesRecorded.
        const bool recorded = recordLostValues(report, command);
        if (options.has(QStringLiteral("json"))) {
            QJsonObject object = SyncReportView::json(report);
            if (pulled)
                object.insert(QStringLiteral("pulled"), QJsonObject{{QStringLiteral("revision"), revisionJson(pulled->revision)},
                                                                    {QStringLiteral("todoCount"), pulled->itemCount}});
            if (pushed)
                object.insert(QStringLiteral("pushed"), QJsonObject{{QStringLiteral("revision"), revisionJson(pushed->revision)},
                                                                    {QStringLiteral("todoCount"), pushed->itemCount},
                                                                    {QStringLiteral("attempts"), pushed->attempts}});
            object.insert(QStringLiteral("lostValuesRecorded"), recorded);
            // The trim drops the trailing newline of indented JSON, because print ends the line
            // itself.
            m_context.print(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)).trimmed());
            return;
        }
        if (pulled)
            m_context.print(QStringLiteral("받았어요: 리비전 %1, 할 일 %2개").arg(pulled->revision).arg(pulled->itemCount));
        if (pushed) {
            m_context.print(QStringLiteral("보냈어요: 리비전 %1, 할 일 %2개 (%3번 보냄)")
                      .arg(pushed->revision)
                      .arg(pushed->itemCount)
                      .arg(pushed->attempts));
        }
        const TerminalStyle style(m_context.out);
        for (const QString &line : SyncReportView(style).lines(report))
            m_context.print(line);
        if (recorded)
            m_context.print(QStringLiteral("밀린 값은 변경 기록에 남겨 두었어요: 'zedazur undo'로 되살릴 수 있어요."));
    }

    bool recordLostValues(const SyncChangeReport &report, const QString &command)
    {
        const QList<TodoChange> lost = report.lostValues();
        // With nothing lost, no journal is opened and the undo hint is not printed.
        if (lost.isEmpty())
            return false;
        try {
            TodoChangeJournal(m_context.repository.filePath(), m_context.files)
                .append({m_context.clock(), TodoChangeJournal::Source::sync, command, lost, true, lost.size()});
            return true;
        } catch (const std::exception &error) {
            std::fprintf(m_context.err, "zedazur: %s\n",
                         QStringLiteral("밀린 값을 변경 기록에 남기지 못했어요: %1")
                             .arg(SystemErrorText::korean(QString::fromUtf8(error.what())))
                             .toUtf8()
                             .constData());
            return false;
        }
    }

    int peerStatus(Options &options)
    {
        options.expectPositional(0, 0, QStringLiteral("peer status는 인자를 받지 않아요"));
        const LocalSyncPeerState state = peer().pairedState();
        QString server = state.server;
        if (state.lastDocument)
            server += QStringLiteral(" (서버 기기 ID %1)").arg(state.lastDocument->serverDeviceID);
        m_context.print(QStringLiteral("연결한 서버: %1").arg(server));
        m_context.print(QStringLiteral("서버 인증서 핀: %1").arg(LocalSyncSecurity::hexadecimalCertificatePin(state.certificatePin)));
        m_context.print(QStringLiteral("이 기기 이름: %1").arg(state.deviceName));
        if (!state.lastDocument) {
            m_context.print(QStringLiteral("마지막 동기화: 아직 없어요"));
            return 0;
        }
        // A sync may be recorded without its time, and then only the revision and count are shown.
        const QString when = state.lastSyncAt ? TodoFieldText::instant(*state.lastSyncAt) : QStringLiteral("때는 기록되지 않았어요");
        m_context.print(QStringLiteral("마지막 동기화: %1 (리비전 %2, 할 일 %3개)")
                  .arg(when)
                  .arg(state.lastDocument->revision)
                  .arg(state.lastDocument->items.size()));
        return 0;
    }

private:
    // A reference: the Context must outlive the Commands object, which lives only inside the entry
    // function.
    const SyncCommands::Context &m_context;
};

} // namespace

// The module's one export: CommandLineTool resolves it by name.
extern "C" __attribute__((visibility("default"))) int zedazurRunSyncCommand(const QString &command, Options &options,
                                                                           const SyncCommands::Context &context)
{
    // Sharing comes before dispatch, so CalDAV commands run with the tool's FileSystem too.
    FileSystem::shareSystem(*context.programFiles);
    // The prefix includes the space, so only subcommands of caldav match.
    if (command.startsWith(QStringLiteral("caldav ")))
        return CalDAVCommands::run(command, options, context);
    Commands commands(context);
    if (command == QStringLiteral("serve"))
        return commands.serve(options);
    if (command == QStringLiteral("peer pair"))
        return commands.peerPair(options);
    if (command == QStringLiteral("peer pull"))
        return commands.peerPull(options);
    if (command == QStringLiteral("peer push"))
        return commands.peerPush(options);
    if (command == QStringLiteral("peer sync"))
        return commands.peerSync(options);
    if (command == QStringLiteral("peer status"))
        return commands.peerStatus(options);
    throw UsageError{QStringLiteral("알 수 없는 명령이에요: %1").arg(command)};
}
