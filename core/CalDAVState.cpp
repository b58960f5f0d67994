#include "CalDAVState.h"

#include "TodoCodingError.h"
#include "TodoDateCoding.h"
#include "TodoDocumentCoding.h"
#include "TodoItemCoding.h"
#include "UuidHash.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Bumped when the shape changes; another version is read as no state.
constexpr int formatVersion = 1;
constexpr mode_t stateFileMode = 0600;

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1StringView(key)).toString();
}

} // namespace

void CalDAVState::resetList(std::optional<List> chosen)
{
    list = std::move(chosen);
    syncToken.clear();
    collectionTag.clear();
    usesSyncCollection = true;
    resources.clear();
    lastSyncAt.reset();
    lastError.clear();
}

QString CalDAVState::pathFor(const QString &todoFilePath)
{
    const QFileInfo file(todoFilePath);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".caldav.json");
}

QString CalDAVState::lockPathFor(const QString &todoFilePath)
{
    const QFileInfo file(todoFilePath);
    return file.absolutePath() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".caldav.lock");
}

QByteArray CalDAVState::encoded() const
{
    QJsonObject object{
        {QStringLiteral("version"), formatVersion},
        {QStringLiteral("account"), QJsonObject{{QStringLiteral("id"), account.id},
                                                {QStringLiteral("server"), account.server},
                                                {QStringLiteral("user"), account.user},
                                                {QStringLiteral("allowsHttp"), account.allowsHttp},
                                                {QStringLiteral("trustedCertificate"), account.trustedCertificate}}},
        {QStringLiteral("syncToken"), syncToken},
        {QStringLiteral("collectionTag"), collectionTag},
        {QStringLiteral("usesSyncCollection"), usesSyncCollection},
        {QStringLiteral("lastError"), lastError},
    };
    if (list)
        object.insert(QStringLiteral("list"), QJsonObject{{QStringLiteral("url"), list->url}, {QStringLiteral("name"), list->name}});
    if (lastSyncAt)
        object.insert(QStringLiteral("lastSyncAt"), TodoDateCoding::encode(*lastSyncAt));
    QJsonArray members;
    QList<TodoItem> todos;
    for (const Resource &resource : resources) {
        QJsonObject member{{QStringLiteral("path"), resource.path}, {QStringLiteral("etag"), resource.etag}};
        if (resource.todo) {
            member.insert(QStringLiteral("todo"), TodoItemCoding::uuidText(resource.todo->id).view().toString());
            todos.append(*resource.todo);
        }
        members.append(member);
    }
    object.insert(QStringLiteral("resources"), members);
    // The todos as the todo file writes them, read back with its reader, so
    // that every value and instant comes back exactly.
    object.insert(QStringLiteral("todos"), QString::fromUtf8(TodoDocumentCoding::encode(todos)));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

CalDAVState CalDAVState::decoded(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (!json.isObject())
        throw ReadError(QStringLiteral("JSON이 아니에요 (%1)").arg(error.errorString()));
    const QJsonObject object = json.object();
    if (object.value(QStringLiteral("version")).toInt() != formatVersion)
        throw ReadError(QStringLiteral("이 버전이 모르는 형식이에요"));
    const QJsonObject account = object.value(QStringLiteral("account")).toObject();
    CalDAVState state;
    state.account = {text(account, "id"), text(account, "server"), text(account, "user"),
                     account.value(QStringLiteral("allowsHttp")).toBool(), text(account, "trustedCertificate")};
    if (state.account.id.isEmpty() || state.account.server.isEmpty())
        throw ReadError(QStringLiteral("계정 정보가 없어요"));
    if (const QJsonObject list = object.value(QStringLiteral("list")).toObject(); !list.isEmpty())
        state.list = List{text(list, "url"), text(list, "name")};
    state.syncToken = text(object, "syncToken");
    state.collectionTag = text(object, "collectionTag");
    state.usesSyncCollection = object.value(QStringLiteral("usesSyncCollection")).toBool(true);
    state.lastError = text(object, "lastError");
    if (object.contains(QStringLiteral("lastSyncAt"))) {
        state.lastSyncAt = TodoDateCoding::fromBitPatternString(text(object, "lastSyncAt"));
        if (!state.lastSyncAt)
            throw ReadError(QStringLiteral("마지막 동기화 때를 읽지 못했어요"));
    }
    UuidMap<TodoItem> todos;
    try {
        for (TodoItem &todo : TodoDocumentCoding::decode(text(object, "todos").toUtf8()))
            todos.emplace(todo.id, std::move(todo));
    } catch (const TodoCodingError &failure) {
        throw ReadError(QStringLiteral("할 일을 읽지 못했어요: %1").arg(QString::fromUtf8(failure.what())));
    }
    for (const QJsonValue &value : object.value(QStringLiteral("resources")).toArray()) {
        const QJsonObject member = value.toObject();
        Resource resource{text(member, "path"), text(member, "etag"), std::nullopt};
        if (member.contains(QStringLiteral("todo"))) {
            const auto found = todos.find(TodoItemCoding::uuid(text(member, "todo")));
            if (found == todos.end())
                throw ReadError(QStringLiteral("목록의 할 일 %1이 빠져 있어요").arg(text(member, "todo")));
            resource.todo = found->second;
        }
        state.resources.append(std::move(resource));
    }
    return state;
}

std::optional<CalDAVState> CalDAVState::load(const QString &path, FileSystem &files)
{
    const std::optional<QByteArray> bytes = files.readIfExists(path);
    if (!bytes)
        return std::nullopt;
    try {
        return decoded(*bytes);
    } catch (const ReadError &error) {
        throw ReadError(QStringLiteral("캘린더 서버 정보 파일을 읽을 수 없어요 (%1): %2").arg(path, QString::fromUtf8(error.what())));
    }
}

void CalDAVState::save(const QString &path, FileSystem &files) const
{
    const QByteArray bytes = encoded();
    files.createFolder(QFileInfo(path).absolutePath());
    files.writeAtomically(path, bytes, stateFileMode);
}
