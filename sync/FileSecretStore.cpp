/*
 * Keeps secrets as one JSON file per item in a folder. add, update and remove run through
 * changeLocked, which holds the object's mutex, creates the folder and holds an exclusive lock
 * file while the change runs; copyMatching takes only the mutex. A file's name is the hex SHA-256
 * of the item's stored attributes, so add finds a duplicate by its path. Update, read and remove
 * instead scan every digest-named file and compare the query with the attributes stored in its
 * JSON. PosixError from the file system becomes ioError.
 */
#include "FileSecretStore.h"

#include "FileSystem.h"
#include "PosixError.h"
#include "TodoFileChoice.h"
#include "TodoFilePlatform.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <optional>

namespace {

// Owner read and write only.
constexpr mode_t itemMode = 0600;

const QString valueKey = QStringLiteral("value");
const QString attributesKey = QStringLiteral("attributes");

// Length-prefixed so that no two different attribute lists encode alike.
QByteArray identityBytes(const SecretItemAttributes &item)
{
    QByteArray bytes;
    const auto appendField = [&bytes](const QString &text) {
        const QByteArray utf8 = text.toUtf8();
        const quint32 size = static_cast<quint32>(utf8.size());
        // The size is written as four big-endian bytes: "ab" becomes 00 00 00 02 'a' 'b', so
        // ("a","bc") and ("ab","c") encode differently.
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(static_cast<char>((size >> shift) & 0xff));
        bytes.append(utf8);
    };
    // The digest depends on the order in which storedText lists the attributes.
    for (const auto &[name, text] : item.storedText()) {
        appendField(name);
        appendField(text);
    }
    return bytes;
}

QJsonObject attributesObject(const SecretItemAttributes &item)
{
    QJsonObject attributes;
    for (const auto &[name, text] : item.storedText())
        attributes.insert(name, text);
    return attributes;
}

QByteArray encodedItem(const QJsonObject &attributes, const QByteArray &value)
{
    // The value is Base64 so that any bytes fit a JSON string.
    const QJsonObject object{
        {attributesKey, attributes},
        {valueKey, QString::fromLatin1(value.toBase64())},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

bool isItemFileName(const QString &name)
{
    // \A and \z anchor the whole name: exactly 64 lowercase hex digits, the form itemPath writes,
    // which leaves out ".lock" and any other file.
    static const QRegularExpression sha256Hex(QStringLiteral("\\A[0-9a-f]{64}\\z"));
    return sha256Hex.match(name).hasMatch();
}

} // namespace

struct FileSecretStore::StoredItem {
    QString path;
    QJsonObject attributes;
    QByteArray value;

    // Nothing when the file is missing or is not an item. Throws PosixError
    // when it cannot be read, so that a failing disk never looks like a
    // missing item that an add would then overwrite.
    static std::optional<StoredItem> read(FileSystem &files, const QString &path)
    {
        const std::optional<QByteArray> bytes = files.readIfExists(path);
        if (!bytes)
            return std::nullopt;
        // Text that is not JSON gives an empty object, which fails the checks below and counts as
        // no item.
        const QJsonObject object = QJsonDocument::fromJson(*bytes).object();
        const QJsonValue attributes = object.value(attributesKey);
        const QJsonValue value = object.value(valueKey);
        if (!attributes.isObject() || !value.isString())
            return std::nullopt;
        // With AbortOnBase64DecodingErrors, any non-Base64 character makes the whole decoding fail
        // instead of decoding in part.
        auto decoded = QByteArray::fromBase64Encoding(value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        return StoredItem{path, attributes.toObject(), *decoded};
    }

    bool matches(const SecretItemAttributes &query) const
    {
        // Every query attribute must be stored as a string with equal text; stored attributes
        // outside the query are ignored, and an empty query matches every item.
        const QList<std::pair<QString, QString>> wanted = query.queryText();
        return std::all_of(wanted.begin(), wanted.end(), [this](const auto &attribute) {
            const QJsonValue stored = attributes.value(attribute.first);
            return stored.isString() && stored.toString() == attribute.second;
        });
    }
};

FileSecretStore::FileSecretStore(QString folder, FileSystem &files) : m_folder(std::move(folder)), m_files(files) {}

QString FileSecretStore::defaultFolder()
{
    return TodoFilePlatform::dataHome() + QLatin1Char('/') + TodoFileChoice::appIdentifier + QStringLiteral("/secrets");
}

std::int32_t FileSecretStore::add(const SecretItemAttributes &item, const QByteArray &value)
{
    return changeLocked([&] {
        const QString path = itemPath(item);
        // The duplicate test is by path, which means by identical stored attributes.
        if (StoredItem::read(m_files, path))
            return SecretStatus::duplicateItem;
        m_files.writeAtomically(path, encodedItem(attributesObject(item), value), itemMode);
        return SecretStatus::success;
    });
}

std::int32_t FileSecretStore::update(const SecretItemAttributes &query, const QByteArray &value)
{
    return changeLocked([&] {
        // Each file keeps its stored attributes and only gets the new value, so its name still
        // matches its digest.
        const QList<StoredItem> items = matchingItems(query);
        if (items.isEmpty())
            return SecretStatus::itemNotFound;
        for (const StoredItem &stored : items)
            m_files.writeAtomically(stored.path, encodedItem(stored.attributes, value), itemMode);
        return SecretStatus::success;
    });
}

SecretStore::ReadResult FileSecretStore::copyMatching(const SecretItemAttributes &query)
{
    // Files are only ever replaced by rename, so a read needs no folder lock.
    const std::lock_guard guard(m_mutex);
    try {
        const QList<StoredItem> items = matchingItems(query);
        if (items.isEmpty())
            return {};
        // With several matches, the first in file-name order is returned.
        return {SecretStatus::success, items.first().value};
    } catch (const PosixError &) {
        return {SecretStatus::ioError, {}};
    }
}

std::int32_t FileSecretStore::remove(const SecretItemAttributes &query)
{
    return changeLocked([&] {
        const QList<StoredItem> items = matchingItems(query);
        if (items.isEmpty())
            return SecretStatus::itemNotFound;
        for (const StoredItem &stored : items)
            m_files.removeIfExists(stored.path);
        // A deleted secret must not come back after a crash.
        m_files.syncFolder(m_folder);
        return SecretStatus::success;
    });
}

std::int32_t FileSecretStore::changeLocked(const std::function<std::int32_t()> &change)
{
    const std::lock_guard guard(m_mutex);
    try {
        // The folder is made first because the lock file lives inside it.
        m_files.createPrivateFolder(m_folder);
        // The lock is held until change returns, and it is released on return or on a throw.
        const std::unique_ptr<FileSystem::Lock> lock = m_files.lockExclusively(m_folder + QStringLiteral("/.lock"));
        return change();
    } catch (const PosixError &) {
        // The error names only paths, but a store never logs: its status is the answer.
        return SecretStatus::ioError;
    }
}

QString FileSecretStore::itemPath(const SecretItemAttributes &item) const
{
    // The 32-byte digest becomes 64 hex characters, the names that isItemFileName accepts.
    const QByteArray digest = QCryptographicHash::hash(identityBytes(item), QCryptographicHash::Sha256);
    return m_folder + QLatin1Char('/') + QString::fromLatin1(digest.toHex());
}

QList<FileSecretStore::StoredItem> FileSecretStore::matchingItems(const SecretItemAttributes &query) const
{
    QList<StoredItem> items;
    // Sorted by name, so that which of several matches a read returns is stable.
    for (const QString &name : m_files.regularFileNames(m_folder)) {
        if (!isItemFileName(name))
            continue;
        std::optional<StoredItem> stored = StoredItem::read(m_files, m_folder + QLatin1Char('/') + name);
        if (stored && stored->matches(query))
            items.append(std::move(*stored));
    }
    return items;
}
