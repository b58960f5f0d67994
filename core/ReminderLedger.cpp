#include "ReminderLedger.h"

#include "TodoFilePlatform.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace {

const QString handledThroughKey = QStringLiteral("handledThrough");
const QString deliveredKey = QStringLiteral("delivered");
const QString snoozesKey = QStringLiteral("snoozes");
const QString idKey = QStringLiteral("id");
const QString atKey = QStringLiteral("at");

QJsonArray keysJSON(const QList<ReminderLedger::Key> &keys)
{
    QJsonArray array;
    for (const ReminderLedger::Key &key : keys)
        array.append(QJsonObject{{idKey, key.todoID.toString(QUuid::WithoutBraces)}, {atKey, key.at}});
    return array;
}

std::optional<QList<ReminderLedger::Key>> keys(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<ReminderLedger::Key> result;
    for (const QJsonValue &entry : value.toArray()) {
        const QUuid id(entry[idKey].toString());
        const QJsonValue at = entry[atKey];
        if (id.isNull() || !at.isDouble() || !std::isfinite(at.toDouble()))
            return std::nullopt;
        result.append({id, at.toDouble()});
    }
    return result;
}

} // namespace

ReminderLedger ReminderLedger::startingAt(Instant now)
{
    ReminderLedger ledger;
    // What is due at `now` itself still comes.
    ledger.handledThrough = std::nextafter(now, -std::numeric_limits<double>::infinity());
    return ledger;
}

QByteArray ReminderLedger::encoded() const
{
    return QJsonDocument(QJsonObject{{handledThroughKey, handledThrough},
                                     {deliveredKey, keysJSON(delivered)},
                                     {snoozesKey, keysJSON(snoozes)}})
        .toJson(QJsonDocument::Compact);
}

std::optional<ReminderLedger> ReminderLedger::decoded(const QByteArray &bytes)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonValue handled = document[handledThroughKey];
    if (!document.isObject() || !handled.isDouble() || !std::isfinite(handled.toDouble()))
        return std::nullopt;
    const std::optional<QList<Key>> delivered = keys(document[deliveredKey]);
    const std::optional<QList<Key>> snoozes = keys(document[snoozesKey]);
    if (!delivered || !snoozes)
        return std::nullopt;
    return ReminderLedger{handled.toDouble(), *delivered, *snoozes};
}

QString ReminderLedger::pathFor(const QString &todoFileURL)
{
    const QByteArray digest =
        QCryptographicHash::hash(QFileInfo(todoFileURL).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return TodoFilePlatform::stateHome() + QStringLiteral("/Razozori/reminders/") +
           QString::fromLatin1(digest.toHex().left(16)) + QStringLiteral(".json");
}

std::optional<ReminderLedger> ReminderLedger::load(const QString &path, FileSystem &files)
{
    try {
        const std::optional<QByteArray> bytes = files.readIfExists(path);
        return bytes ? decoded(*bytes) : std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

void ReminderLedger::save(const QString &path, FileSystem &files) const
{
    files.createFolder(QFileInfo(path).absolutePath());
    files.writeAtomically(path, encoded());
}
