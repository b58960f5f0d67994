#include "CommandLineTool.h"

#include "HeadlessSyncService.h"
#include "LegacyTodoMigration.h"
#include "LocalDay.h"
#include "LocalSyncPairingURI.h"
#include "LocalSyncPeer.h"
#include "LocalSyncSecurity.h"
#include "TodoCodingError.h"
#include "TodoDocumentCoding.h"
#include "TodoFieldLimits.h"
#include "TodoFileChoice.h"
#include "TodoItemCoding.h"
#include "TodoState.h"

#include <QDate>
#include <QJsonDocument>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <functional>

namespace {

// A wrong command line: exit status 2 and a hint to --help.
struct UsageError {
    QString message;
};

// Anything else that stops a command: exit status 1.
struct CommandError {
    QString message;
};

const QString generalHelp = QStringLiteral(R"(사용법: zedazur 명령 [인자…]

할 일 파일을 데스크톱 프로그램과 함께 읽고 고칩니다. 고친 내용은 다른 프로그램이
그사이에 바꾼 내용과 합쳐서 저장하므로 서로의 변경을 잃지 않습니다.

명령:
  list [--all] [--json]        열린 할 일을 저장된 순서대로 보여 줍니다.
                               --all  완료한 할 일도 함께 보여 줍니다.
                               --json 할 일 파일과 같은 JSON 배열로 출력합니다.
  add 제목 [옵션…]             새 할 일을 만들고 그 ID를 출력합니다.
      --date YYYY-MM-DD        날짜            --time HH:MM        시작 시각
      --priority 중요도         low, normal, high, critical (낮음, 보통, 중요, 필수)
      --category 분류           urgent, general, life, today (긴급, 기본, 생활, 오늘)
      --project 프로젝트        --notes 메모       --deadline YYYY-MM-DD 마감일
      --pin                    고정
  done ID…                     완료로 표시합니다.
  undone ID…                   완료 표시를 없앱니다.
  rm ID…                       삭제합니다.
  edit ID [옵션…]              고칩니다.
      --title 제목
      --date YYYY-MM-DD | --no-date        --time HH:MM | --no-time
      --priority 중요도         --category 분류
      --project 프로젝트 | --no-project    --notes 메모 | --no-notes
      --deadline YYYY-MM-DD | --no-deadline
      --pin | --unpin
  move ID 위치                 할 일을 옮깁니다. 위치는 'list --all' 순서에서 0부터
                               센 자리이며, 그 자리의 할 일 앞에 놓입니다(목록
                               길이는 맨 끝). 완료한 할 일은 언제나 열린 할 일 뒤에
                               남습니다.
  show ID [--json]             할 일 하나를 자세히 보여 줍니다.
  path                         사용하는 할 일 파일의 경로를 출력합니다.

휴대폰 동기화:
  serve [--bind 주소] [--port 포트] [--pair]
                               창 없이 동기화 서버를 엽니다(동기화 설정을 켭니다).
                               Ctrl+C(SIGINT)나 SIGTERM을 받을 때까지 실행합니다.
      --bind 주소              이 주소에서만 받습니다(기본: 모든 주소).
      --port 포트              기본 4567.
      --pair                   연결 창을 열고 첫 줄에 10자리 연결 코드만,
                               다음 줄에 만료 시각을 출력합니다(5분, 한 번만).
                               그 아래에 휴대폰으로 찍을 연결 QR 코드와 그
                               주소(zedazur-pair:…)를 출력합니다.
  peer pair 호스트:포트 코드 [--name 이름]
  peer pair zedazur-pair:1?… [--name 이름]
                               휴대폰처럼 서버와 연결합니다. 서버 인증서의 핀과
                               토큰을 ~/.local/share/Razozori/sync-peer.json(0600)에
                               저장하고, 이후에는 핀이 다른 서버에 연결하지 않습니다.
                               연결 QR 코드의 주소(zedazur-pair:…)를 주면 그 안의
                               주소를 차례로 시도하고, 인증서 핀이 QR 코드와 다른
                               서버에는 아무것도 보내지 않습니다.
      --name 이름              기기 이름(기본: 이 컴퓨터의 호스트 이름).
  peer pull                    서버의 할 일을 받아 이 할 일 파일에 합칩니다.
  peer push                    이 할 일 파일을(지운 할 일 포함) 서버에 보냅니다.
                               서버가 그사이 바뀌었으면 합친 뒤 다시 보냅니다.

ID는 전체 UUID이거나, 하나에만 맞는 앞부분입니다(대소문자 무관).

파일 위치: ZEDAZUR_DATA_PATH가 비어 있지 않으면 그 경로, 아니면
~/.local/share/Razozori/todos.json ($XDG_DATA_HOME 반영).

종료 상태: 0 성공, 1 실패, 2 잘못된 사용법.
)");

// An option a command accepts.
struct KnownOption {
    QString name;
    bool takesValue;
};

} // namespace

// The words after the command, split into options and positional arguments.
struct CommandLineTool::Options {
    QStringList positional;
    QMap<QString, QString> values; // option name → value ("" for flags)

    bool has(const QString &name) const { return values.contains(name); }
    std::optional<QString> value(const QString &name) const
    {
        return has(name) ? std::optional(values.value(name)) : std::nullopt;
    }

    static Options parse(const QStringList &words, const QList<KnownOption> &known)
    {
        Options options;
        for (qsizetype i = 0; i < words.size(); ++i) {
            const QString &word = words[i];
            if (word == QStringLiteral("--")) {
                options.positional += words.mid(i + 1);
                break;
            }
            if (!word.startsWith(QStringLiteral("--")) || word.size() == 2) {
                options.positional.append(word);
                continue;
            }
            const qsizetype equals = word.indexOf(u'=');
            const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
            const auto option = std::find_if(known.begin(), known.end(), [&](const KnownOption &o) { return o.name == name; });
            if (option == known.end())
                throw UsageError{QStringLiteral("알 수 없는 옵션이에요: --%1").arg(name)};
            if (options.has(name))
                throw UsageError{QStringLiteral("옵션을 두 번 썼어요: --%1").arg(name)};
            QString value;
            if (option->takesValue) {
                if (equals >= 0)
                    value = word.mid(equals + 1);
                else if (i + 1 < words.size())
                    value = words[++i];
                else
                    throw UsageError{QStringLiteral("--%1 옵션에 값이 필요해요").arg(name)};
            } else if (equals >= 0) {
                throw UsageError{QStringLiteral("--%1 옵션은 값을 받지 않아요").arg(name)};
            }
            options.values.insert(name, value);
        }
        return options;
    }

    void expectPositional(qsizetype minimum, qsizetype maximum, const QString &what) const
    {
        if (positional.size() < minimum || (maximum >= 0 && positional.size() > maximum))
            throw UsageError{what};
    }

    void exclusive(const QString &a, const QString &b) const
    {
        if (has(a) && has(b))
            throw UsageError{QStringLiteral("--%1와 --%2는 함께 쓸 수 없어요").arg(a, b)};
    }
};

namespace {

QString dayArgument(const QString &text, const QString &option)
{
    static const QRegularExpression form(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch() || !QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt()).isValid())
        throw UsageError{QStringLiteral("--%1 값은 YYYY-MM-DD 형식의 날짜여야 해요: %2").arg(option, text)};
    return text;
}

qint64 minuteArgument(const QString &text)
{
    static const QRegularExpression form(QStringLiteral(R"(^(\d{1,2}):(\d{2})$)"));
    const QRegularExpressionMatch match = form.match(text);
    const int hours = match.captured(1).toInt(), minutes = match.captured(2).toInt();
    if (!match.hasMatch() || hours > 23 || minutes > 59)
        throw UsageError{QStringLiteral("--time 값은 HH:MM 형식의 시각이어야 해요: %1").arg(text)};
    return hours * 60 + minutes;
}

TodoPriority priorityArgument(const QString &text)
{
    const QString word = text.trimmed().toLower();
    for (TodoPriority priority : allTodoPriorities) {
        if (word == rawValue(priority) || word == label(priority))
            return priority;
    }
    throw UsageError{QStringLiteral("중요도는 low, normal, high, critical 중 하나여야 해요: %1").arg(text)};
}

TodoCategory categoryArgument(const QString &text)
{
    const QString word = text.trimmed().toLower();
    for (TodoCategory category : allTodoCategories) {
        if (word == rawValue(category) || word == label(category))
            return category;
    }
    throw UsageError{QStringLiteral("분류는 urgent, general, life, today 중 하나여야 해요: %1").arg(text)};
}

QString idText(const QUuid &id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The one item whose id starts with `prefix`, ignoring case.
const TodoItem &resolve(const QList<TodoItem> &items, const QString &prefix)
{
    if (prefix.isEmpty())
        throw UsageError{QStringLiteral("ID가 비어 있어요")};
    QList<const TodoItem *> matches;
    for (const TodoItem &item : items) {
        if (idText(item.id).startsWith(prefix, Qt::CaseInsensitive))
            matches.append(&item);
    }
    if (matches.isEmpty())
        throw CommandError{QStringLiteral("그런 ID의 할 일이 없어요: %1").arg(prefix)};
    if (matches.size() > 1) {
        QStringList candidates;
        for (const TodoItem *item : matches)
            candidates.append(idText(item->id).left(8));
        throw CommandError{QStringLiteral("ID가 여러 할 일에 맞아요: %1 (%2)").arg(prefix, candidates.join(QStringLiteral(", ")))};
    }
    return *matches.first();
}

QList<QUuid> resolveAll(const QList<TodoItem> &items, const QStringList &prefixes)
{
    QList<QUuid> ids;
    for (const QString &prefix : prefixes) {
        const QUuid id = resolve(items, prefix).id;
        if (!ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QString summaryLine(const TodoItem &item)
{
    QStringList details;
    if (item.scheduledDate) {
        details.append(item.startMinute ? *item.scheduledDate + u' ' + LocalDay::timeLabel(*item.startMinute)
                                        : *item.scheduledDate);
    } else if (item.startMinute) {
        details.append(LocalDay::timeLabel(*item.startMinute));
    }
    if (item.deadlineDate)
        details.append(QStringLiteral("마감 %1").arg(*item.deadlineDate));
    if (item.priority != TodoPriority::normal)
        details.append(label(item.priority));
    details.append(label(item.category));
    if (item.project && !item.project->isEmpty())
        details.append(u'#' + *item.project);
    if (item.isPinned)
        details.append(QStringLiteral("고정"));
    return QStringLiteral("%1  %2 %3  · %4")
        .arg(idText(item.id).left(8), item.isCompleted ? QStringLiteral("[x]") : QStringLiteral("[ ]"),
             item.title, details.join(QStringLiteral(" · ")));
}

QString localTime(Instant instant)
{
    return InstantClock::toDateTime(instant).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString detailText(const TodoItem &item)
{
    const auto orNone = [](const std::optional<QString> &text) { return text.value_or(QStringLiteral("없음")); };
    QStringList lines{
        QStringLiteral("ID: %1").arg(idText(item.id)),
        QStringLiteral("제목: %1").arg(item.title),
        QStringLiteral("상태: %1").arg(item.isCompleted ? QStringLiteral("완료") : QStringLiteral("진행 중")),
        QStringLiteral("분류: %1").arg(label(item.category)),
        QStringLiteral("날짜: %1").arg(orNone(item.scheduledDate)),
        QStringLiteral("시각: %1").arg(item.startMinute ? LocalDay::timeLabel(*item.startMinute) : QStringLiteral("없음")),
        QStringLiteral("소요 시간: %1분").arg(item.durationMinutes),
        QStringLiteral("마감일: %1").arg(orNone(item.deadlineDate)),
        QStringLiteral("중요도: %1").arg(label(item.priority)),
        QStringLiteral("프로젝트: %1").arg(orNone(item.project)),
        QStringLiteral("고정: %1").arg(item.isPinned ? QStringLiteral("예") : QStringLiteral("아니요")),
    };
    if (item.failedCount > 0)
        lines.append(QStringLiteral("실패: %1번").arg(item.failedCount));
    if (item.archivedAt)
        lines.append(QStringLiteral("보관: %1").arg(localTime(*item.archivedAt)));
    lines.append(QStringLiteral("만든 때: %1").arg(localTime(item.createdAt)));
    lines.append(QStringLiteral("고친 때: %1").arg(localTime(item.updatedAt)));
    if (item.notes)
        lines.append(QStringLiteral("메모:\n%1").arg(*item.notes));
    return lines.join(u'\n');
}

} // namespace

const FileTodoRepository &CommandLineTool::repository()
{
    if (!m_repository) {
        m_repository = TodoFileChoice::makeRepository(QStringLiteral("zedazur"), [this](const QString &line) {
            std::fprintf(m_err, "%s\n", line.toUtf8().constData());
        });
    }
    return *m_repository;
}

QList<TodoItem> CommandLineTool::saveMergingChanges(const QList<TodoItem> &baseline, const QList<TodoItem> &items,
                                                    Instant now)
{
    // The desktop program migrates legacy items when it loads; doing the same
    // here means its next start has nothing of ours to rewrite.
    return repository().saveMergingChanges(baseline, LegacyTodoMigration::migrated(items, LocalDay::string(now)));
}

void CommandLineTool::print(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), m_out);
    std::fputc('\n', m_out);
}

int CommandLineTool::run(const QStringList &arguments)
{
    using Command = std::function<int(CommandLineTool &, Options &)>;
    struct Entry {
        QList<KnownOption> options;
        Command command;
    };
    const QList<KnownOption> editOptions{
        {QStringLiteral("title"), true}, {QStringLiteral("date"), true}, {QStringLiteral("no-date"), false},
        {QStringLiteral("time"), true}, {QStringLiteral("no-time"), false}, {QStringLiteral("priority"), true},
        {QStringLiteral("category"), true}, {QStringLiteral("project"), true}, {QStringLiteral("no-project"), false},
        {QStringLiteral("notes"), true}, {QStringLiteral("no-notes"), false}, {QStringLiteral("deadline"), true},
        {QStringLiteral("no-deadline"), false}, {QStringLiteral("pin"), false}, {QStringLiteral("unpin"), false},
    };
    const QMap<QString, Entry> commands{
        {QStringLiteral("list"), {{{QStringLiteral("all"), false}, {QStringLiteral("json"), false}}, &CommandLineTool::list}},
        {QStringLiteral("add"),
         {{{QStringLiteral("date"), true}, {QStringLiteral("time"), true}, {QStringLiteral("priority"), true},
           {QStringLiteral("category"), true}, {QStringLiteral("project"), true}, {QStringLiteral("notes"), true},
           {QStringLiteral("deadline"), true}, {QStringLiteral("pin"), false}},
          &CommandLineTool::add}},
        {QStringLiteral("done"), {{}, [](CommandLineTool &tool, Options &o) { return tool.setCompleted(o, true); }}},
        {QStringLiteral("undone"), {{}, [](CommandLineTool &tool, Options &o) { return tool.setCompleted(o, false); }}},
        {QStringLiteral("rm"), {{}, &CommandLineTool::remove}},
        {QStringLiteral("edit"), {editOptions, &CommandLineTool::edit}},
        {QStringLiteral("move"), {{}, &CommandLineTool::move}},
        {QStringLiteral("show"), {{{QStringLiteral("json"), false}}, &CommandLineTool::show}},
        {QStringLiteral("path"), {{}, &CommandLineTool::path}},
        {QStringLiteral("serve"),
         {{{QStringLiteral("bind"), true}, {QStringLiteral("port"), true}, {QStringLiteral("pair"), false}},
          &CommandLineTool::serve}},
        {QStringLiteral("peer pair"), {{{QStringLiteral("name"), true}}, &CommandLineTool::peerPair}},
        {QStringLiteral("peer pull"), {{}, &CommandLineTool::peerPull}},
        {QStringLiteral("peer push"), {{}, &CommandLineTool::peerPush}},
    };

    const auto fail = [this](int code, const QString &message) {
        std::fprintf(m_err, "zedazur: %s\n", message.toUtf8().constData());
        if (code == usageError)
            std::fprintf(m_err, "'zedazur --help'로 사용법을 볼 수 있어요.\n");
        return code;
    };

    if (arguments.isEmpty())
        return fail(usageError, QStringLiteral("명령이 필요해요"));
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))
        || arguments.first() == QStringLiteral("help")) {
        print(generalHelp.trimmed());
        return success;
    }
    // "peer" takes a second word naming what the peer does.
    const qsizetype commandWords = arguments.first() == QStringLiteral("peer") ? 2 : 1;
    if (arguments.size() < commandWords)
        return fail(usageError, QStringLiteral("peer 다음에 pair, pull, push 중 하나가 필요해요"));
    const QString command = arguments.mid(0, commandWords).join(u' ');
    const auto entry = commands.constFind(command);
    if (entry == commands.cend())
        return fail(usageError, QStringLiteral("알 수 없는 명령이에요: %1").arg(command));
    try {
        Options options = Options::parse(arguments.mid(commandWords), entry->options);
        return entry->command(*this, options);
    } catch (const UsageError &error) {
        return fail(usageError, error.message);
    } catch (const CommandError &error) {
        return fail(failure, error.message);
    } catch (const TodoCodingError &error) {
        return fail(failure, QStringLiteral("할 일 파일을 읽을 수 없어요 (%1): %2")
                                 .arg(repository().fileURL(), QString::fromStdString(error.what())));
    } catch (const std::exception &error) {
        return fail(failure, QString::fromStdString(error.what()));
    }
}

int CommandLineTool::list(Options &options)
{
    options.expectPositional(0, 0, QStringLiteral("list는 인자를 받지 않아요"));
    QList<TodoItem> shown;
    for (const TodoItem &item : repository().load()) {
        if (options.has(QStringLiteral("all")) || (!item.isCompleted && !item.archivedAt))
            shown.append(item);
    }
    if (options.has(QStringLiteral("json"))) {
        print(QString::fromUtf8(TodoDocumentCoding::encode(shown)).trimmed());
        return success;
    }
    if (shown.isEmpty())
        print(options.has(QStringLiteral("all")) ? QStringLiteral("할 일이 없어요.") : QStringLiteral("열린 할 일이 없어요."));
    for (const TodoItem &item : shown)
        print(summaryLine(item));
    return success;
}

int CommandLineTool::add(Options &options)
{
    options.expectPositional(1, 1, QStringLiteral("add에는 제목 하나가 필요해요 (여러 단어는 따옴표로 묶어 주세요)"));
    const auto date = options.value(QStringLiteral("date"));
    const auto time = options.value(QStringLiteral("time"));
    const auto deadline = options.value(QStringLiteral("deadline"));
    const auto priority = options.value(QStringLiteral("priority"));
    const auto category = options.value(QStringLiteral("category"));

    const QList<TodoItem> baseline = repository().load();
    TodoState state(baseline);
    const Instant now = m_clock();
    const std::optional<TodoItem> added = state.add(
        options.positional.first(), category ? categoryArgument(*category) : TodoCategory::general,
        date ? std::optional(dayArgument(*date, QStringLiteral("date"))) : std::nullopt,
        time ? std::optional(minuteArgument(*time)) : std::nullopt, 30, TodoOrigin::manual(), now);
    if (!added)
        throw CommandError{QStringLiteral("제목이 비어 있어요")};

    TodoState::Edit details;
    if (deadline)
        details.deadlineDate = dayArgument(*deadline, QStringLiteral("deadline"));
    if (priority)
        details.priority = priorityArgument(*priority);
    details.project = options.value(QStringLiteral("project"));
    details.notes = options.value(QStringLiteral("notes"));
    details.isPinned = options.has(QStringLiteral("pin"));
    state.edit(added->id, details, now);

    saveMergingChanges(baseline, state.items, now);
    print(idText(added->id));
    return success;
}

int CommandLineTool::setCompleted(Options &options, bool isCompleted)
{
    options.expectPositional(1, -1, QStringLiteral("ID가 필요해요"));
    const QList<TodoItem> baseline = repository().load();
    TodoState state(baseline);
    const QList<QUuid> ids = resolveAll(baseline, options.positional);
    const Instant now = m_clock();
    for (const QUuid &id : ids)
        state.setCompleted(id, isCompleted, now);
    saveMergingChanges(baseline, state.items, now);
    for (const QUuid &id : ids)
        print(QStringLiteral("%1: %2").arg(isCompleted ? QStringLiteral("완료") : QStringLiteral("다시 열림"), state.item(id)->title));
    return success;
}

int CommandLineTool::remove(Options &options)
{
    options.expectPositional(1, -1, QStringLiteral("ID가 필요해요"));
    const QList<TodoItem> baseline = repository().load();
    TodoState state(baseline);
    const QList<QUuid> ids = resolveAll(baseline, options.positional);
    QStringList titles;
    for (const QUuid &id : ids) {
        titles.append(state.item(id)->title);
        state.remove(id);
    }
    saveMergingChanges(baseline, state.items, m_clock());
    for (const QString &title : titles)
        print(QStringLiteral("삭제: %1").arg(title));
    return success;
}

int CommandLineTool::edit(Options &options)
{
    options.expectPositional(1, 1, QStringLiteral("edit에는 ID 하나가 필요해요"));
    if (options.values.isEmpty())
        throw UsageError{QStringLiteral("고칠 내용을 옵션으로 알려 주세요")};
    for (const auto &[a, b] : {std::pair{"date", "no-date"}, {"time", "no-time"}, {"project", "no-project"},
                               {"notes", "no-notes"}, {"deadline", "no-deadline"}, {"pin", "unpin"}})
        options.exclusive(QLatin1String(a), QLatin1String(b));

    const QList<TodoItem> baseline = repository().load();
    TodoState state(baseline);
    const QUuid id = resolve(baseline, options.positional.first()).id;

    // --NAME sets the field, --no-NAME clears it; neither leaves it alone.
    using FieldChange = std::optional<std::optional<QString>>;
    const auto optionalValue = [&options](const QString &name, const std::function<QString(const QString &)> &check) {
        if (options.has(QStringLiteral("no-") + name))
            return FieldChange(std::optional<QString>());
        if (const auto value = options.value(name))
            return FieldChange(check(*value));
        return FieldChange();
    };
    const auto unchecked = [](const QString &text) { return text; };
    TodoState::Edit changes;
    if (const auto title = options.value(QStringLiteral("title"))) {
        if (TodoFieldLimits::normalizedTitle(*title).isEmpty())
            throw CommandError{QStringLiteral("제목이 비어 있어요")};
        changes.title = *title;
    }
    changes.scheduledDate =
        optionalValue(QStringLiteral("date"), [](const QString &text) { return dayArgument(text, QStringLiteral("date")); });
    if (options.has(QStringLiteral("no-time")))
        changes.startMinute = std::optional<qint64>();
    else if (const auto time = options.value(QStringLiteral("time")))
        changes.startMinute = minuteArgument(*time);
    if (const auto category = options.value(QStringLiteral("category")))
        changes.category = categoryArgument(*category);
    if (const auto priority = options.value(QStringLiteral("priority")))
        changes.priority = priorityArgument(*priority);
    changes.project = optionalValue(QStringLiteral("project"), unchecked);
    changes.notes = optionalValue(QStringLiteral("notes"), unchecked);
    changes.deadlineDate = optionalValue(QStringLiteral("deadline"),
                                         [](const QString &text) { return dayArgument(text, QStringLiteral("deadline")); });
    if (options.has(QStringLiteral("pin")) || options.has(QStringLiteral("unpin")))
        changes.isPinned = options.has(QStringLiteral("pin"));
    const Instant now = m_clock();
    state.edit(id, changes, now);

    const QList<TodoItem> merged = saveMergingChanges(baseline, state.items, now);
    const auto saved = std::find_if(merged.begin(), merged.end(), [&id](const TodoItem &i) { return i.id == id; });
    print(QStringLiteral("고침: %1").arg(saved != merged.end() ? saved->title : state.item(id)->title));
    return success;
}

int CommandLineTool::move(Options &options)
{
    options.expectPositional(2, 2, QStringLiteral("move에는 ID와 위치가 필요해요"));
    bool ok = false;
    const qsizetype destination = options.positional[1].toLongLong(&ok);
    if (!ok)
        throw UsageError{QStringLiteral("위치는 정수여야 해요: %1").arg(options.positional[1])};
    const QList<TodoItem> baseline = repository().load();
    TodoState state(baseline);
    const TodoItem &item = resolve(baseline, options.positional.first());
    state.move(item.id, destination);
    saveMergingChanges(baseline, state.items, m_clock());
    print(QStringLiteral("옮김: %1").arg(item.title));
    return success;
}

int CommandLineTool::show(Options &options)
{
    options.expectPositional(1, 1, QStringLiteral("show에는 ID 하나가 필요해요"));
    const QList<TodoItem> items = repository().load();
    const TodoItem &item = resolve(items, options.positional.first());
    if (options.has(QStringLiteral("json")))
        print(QString::fromUtf8(QJsonDocument(TodoItemCoding::encode(item)).toJson(QJsonDocument::Indented)).trimmed());
    else
        print(detailText(item));
    return success;
}

int CommandLineTool::path(Options &options)
{
    options.expectPositional(0, 0, QStringLiteral("path는 인자를 받지 않아요"));
    print(repository().fileURL());
    return success;
}

int CommandLineTool::serve(Options &options)
{
    options.expectPositional(0, 0, QStringLiteral("serve는 옵션만 받아요"));
    HeadlessSyncService::Options service;
    service.bindAddress = options.value(QStringLiteral("bind")).value_or(QString());
    if (const auto port = options.value(QStringLiteral("port"))) {
        bool ok = false;
        const uint value = port->toUInt(&ok);
        if (!ok || value > 65535)
            throw UsageError{QStringLiteral("--port 값은 0에서 65535 사이의 정수여야 해요: %1").arg(*port)};
        service.port = static_cast<quint16>(value);
    }
    service.pair = options.has(QStringLiteral("pair"));
    service.fileURL = repository().fileURL();
    return HeadlessSyncService(m_out, m_err, m_clock).run(service);
}

LocalSyncPeer CommandLineTool::peer()
{
    return LocalSyncPeer(LocalSyncPeerState::defaultPath(), repository(), {}, m_clock);
}

int CommandLineTool::peerPair(Options &options)
{
    const QString name = options.value(QStringLiteral("name"))
                       .value_or(LocalSyncSecurity::normalizedDeviceName(QSysInfo::machineHostName()));
    const LocalSyncPeerState state = pairFromArguments(options.positional, name);
    print(QStringLiteral("연결했어요: %1 (기기 이름 %2)").arg(state.server, state.deviceName));
    print(QStringLiteral("서버 인증서 핀: %1").arg(LocalSyncSecurity::hexadecimalCertificatePin(state.certificatePin)));
    return success;
}

LocalSyncPeerState CommandLineTool::pairFromArguments(const QStringList &arguments, const QString &deviceName)
{
    if (arguments.size() == 1 && LocalSyncPairingURI::looksLikePairingURI(arguments[0])) {
        try {
            return peer().pair(LocalSyncPairingURI::parse(arguments[0]), deviceName);
        } catch (const LocalSyncPairingURI::ParseError &error) {
            throw UsageError{QString::fromUtf8(error.what())};
        }
    }
    if (arguments.size() != 2)
        throw UsageError{QStringLiteral("peer pair에는 연결 QR 코드의 주소나, 호스트:포트와 연결 코드가 필요해요")};
    const std::optional<LocalSyncPeerEndpoint> endpoint = LocalSyncPeerEndpoint::parse(arguments[0]);
    if (!endpoint)
        throw UsageError{QStringLiteral("서버 주소는 호스트:포트 형식이어야 해요: %1").arg(arguments[0])};
    const QString &code = arguments[1];
    if (!LocalSyncSecurity::isValidPairingCode(code))
        throw UsageError{QStringLiteral("연결 코드는 숫자 10자리여야 해요")};
    return peer().pair(*endpoint, code, deviceName);
}

int CommandLineTool::peerPull(Options &options)
{
    options.expectPositional(0, 0, QStringLiteral("peer pull은 인자를 받지 않아요"));
    const LocalSyncPeer::Summary summary = peer().pull();
    print(QStringLiteral("받았어요: 리비전 %1, 할 일 %2개").arg(summary.revision).arg(summary.itemCount));
    return success;
}

int CommandLineTool::peerPush(Options &options)
{
    options.expectPositional(0, 0, QStringLiteral("peer push는 인자를 받지 않아요"));
    const LocalSyncPeer::Summary summary = peer().push();
    print(QStringLiteral("보냈어요: 리비전 %1, 할 일 %2개 (%3번 보냄)")
              .arg(summary.revision)
              .arg(summary.itemCount)
              .arg(summary.attempts));
    return success;
}
