/*
 * Reads and writes the peer's saved pairing and sync state as one JSON object. load() turns a
 * missing file into nothing. It turns every other problem into an unreadableState error through
 * failReading: a read failure, a missing string field, a pin of the wrong length, or an
 * undecodable document or instant. save() writes the same keys, adding the optional ones only when
 * set. deletedIDs() reads the state at the default path only to collect tombstone ids, and
 * swallows any failure.
 */
#include "LocalSyncPeerState.h"

#include "FileSystem.h"
#include "LocalSyncCodec.h"
#include "LocalSyncPeerError.h"
#include "LocalSyncSecurity.h"
#include "PosixError.h"
#include "TodoDateCoding.h"
#include "TodoFileChoice.h"
#include "TodoFilePlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Owner read and write only, because the file holds the bearer token.
constexpr mode_t stateFileMode = 0600;

const QString serverKey = QStringLiteral("server");
const QString pinKey = QStringLiteral("certificatePin");
const QString tokenKey = QStringLiteral("token");
const QString deviceIDKey = QStringLiteral("deviceID");
const QString deviceNameKey = QStringLiteral("deviceName");
// The document's own JSON text, kept as a string so that its revision and
// instants keep every bit.
const QString documentKey = QStringLiteral("lastDocument");
// The bit-pattern digits, as the todo file keeps instants.
const QString lastSyncKey = QStringLiteral("lastSyncAt");

// Every load failure leaves through here, so callers see a single error kind whose message names
// the path and the reason.
[[noreturn]] void failReading(const QString &path, const QString &reason)
{
    throw LocalSyncPeerError(LocalSyncPeerError::Kind::unreadableState,
                             QStringLiteral("연결 정보 파일을 읽을 수 없어요 (%1): %2").arg(path, reason));
}

} // namespace

QString LocalSyncPeerState::defaultPath()
{
    return TodoFilePlatform::dataHome() + u'/' + TodoFileChoice::appIdentifier + QStringLiteral("/sync-peer.json");
}

std::optional<LocalSyncPeerState> LocalSyncPeerState::load(const QString &path, FileSystem &files)
{
    std::optional<QByteArray> bytes;
    try {
        bytes = files.readIfExists(path);
    } catch (const PosixError &error) {
        failReading(path, QString::fromUtf8(error.what()));
    }
    if (!bytes)
        return std::nullopt;
    // Malformed JSON or a non-object top level gives an empty object, which then fails the
    // required-key check below.
    const QJsonDocument json = QJsonDocument::fromJson(*bytes);
    const QJsonObject object = json.object();
    // Only these five keys are required, so a file written without lastDocument or lastSyncAt
    // still loads.
    for (const QString &key : {serverKey, pinKey, tokenKey, deviceIDKey, deviceNameKey}) {
        if (!object.value(key).isString())
            failReading(path, QStringLiteral("\"%1\" 값이 없어요").arg(key));
    }
    LocalSyncPeerState state;
    state.server = object.value(serverKey).toString();
    // fromHex skips characters that are not hexadecimal, so a damaged pin shows up as a wrong
    // length just below.
    state.certificatePin = QByteArray::fromHex(object.value(pinKey).toString().toLatin1());
    state.token = object.value(tokenKey).toString();
    state.deviceID = object.value(deviceIDKey).toString();
    state.deviceName = object.value(deviceNameKey).toString();
    if (state.certificatePin.size() != LocalSyncSecurity::certificatePinByteCount)
        failReading(path, QStringLiteral("인증서 핀이 올바르지 않아요"));
    if (object.contains(documentKey)) {
        try {
            // The document is held as its own JSON text inside a string, so it is decoded
            // separately, and any codec exception becomes unreadableState.
            state.lastDocument = LocalSyncCodec::decode<LocalSyncDocument>(object.value(documentKey).toString().toUtf8());
        } catch (const std::exception &error) {
            failReading(path, QString::fromUtf8(error.what()));
        }
    }
    if (object.contains(lastSyncKey)) {
        // A missing key leaves lastSyncAt empty, but a present key whose digits do not decode
        // fails the whole load.
        state.lastSyncAt = TodoDateCoding::fromBitPatternString(object.value(lastSyncKey).toString());
        if (!state.lastSyncAt)
            failReading(path, QStringLiteral("\"%1\" 값이 올바르지 않아요").arg(lastSyncKey));
    }
    return state;
}

void LocalSyncPeerState::save(const QString &path, FileSystem &files) const
{
    // toHex writes lower-case hexadecimal, which fromHex in load() reads back.
    QJsonObject object{
        {serverKey, server},
        {pinKey, QString::fromLatin1(certificatePin.toHex())},
        {tokenKey, token},
        {deviceIDKey, deviceID},
        {deviceNameKey, deviceName},
    };
    // The optional fields are written only when set, so an unset value loads back unset.
    if (lastDocument)
        object.insert(documentKey, QString::fromUtf8(LocalSyncCodec::encode(*lastDocument)));
    if (lastSyncAt)
        object.insert(lastSyncKey, TodoDateCoding::encode(*lastSyncAt));
    // The folder is made first so that a first save into a fresh data home has somewhere to write.
    files.createFolder(QFileInfo(path).absolutePath());
    files.writeAtomically(path, QJsonDocument(object).toJson(QJsonDocument::Indented), stateFileMode);
}

UuidSet LocalSyncPeerState::deletedIDs(FileSystem &files)
{
    UuidSet deleted;
    // Any failure, unreadableState included, is swallowed and leaves the set empty, so a caller
    // never fails because of the peer's file.
    try {
        // A missing state, or a state without a last document, yields an empty set.
        if (const std::optional<LocalSyncPeerState> peer = load(defaultPath(), files); peer && peer->lastDocument) {
            for (const LocalSyncTombstone &tombstone : peer->lastDocument->tombstones)
                deleted.insert(tombstone.id);
        }
    } catch (const std::exception &) {
    }
    return deleted;
}
