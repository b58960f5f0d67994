/*
 * Stores, loads and deletes the connection token as one generic-password item, keyed by the mobile
 * sync service and the account "mac-auth-token". Every call builds the same attributes through
 * tokenItem. isStorable checks the value, so only 1 to maximumTokenBytes UTF-8 bytes are written
 * or accepted.
 */
#include "MobileSyncKeychain.h"

#include "ApplicationIdentifier.h"
#include "SecretStore.h"

#include <QStringDecoder>

namespace MobileSyncKeychain {

namespace {

bool isStorable(const QByteArray &bytes)
{
    return !bytes.isEmpty() && bytes.size() <= maximumTokenBytes;
}

} // namespace

SecretItemAttributes tokenItem()
{
    SecretItemAttributes item;
    item.itemClass = SecretItemKind::genericPassword;
    item.service = ApplicationIdentifier::mobileSyncService;
    item.account = QStringLiteral("mac-auth-token");
    return item;
}

void saveToken(SecretStore &store, const QString &token)
{
    const QByteArray bytes = token.toUtf8();
    if (!isStorable(bytes))
        throw MobileSyncKeychainError(invalidParameterStatus, MobileSyncKeychainError::saving);
    // Updating first replaces an existing token; only itemNotFound falls through to add, and other
    // statuses throw as an update failure.
    const std::int32_t updated = store.update(tokenItem(), bytes);
    if (updated == SecretStatus::success)
        return;
    if (updated != SecretStatus::itemNotFound)
        throw MobileSyncKeychainError(updated, MobileSyncKeychainError::updating);
    const std::int32_t added = store.add(tokenItem(), bytes);
    if (added != SecretStatus::success)
        throw MobileSyncKeychainError(added, MobileSyncKeychainError::saving);
}

std::optional<QString> loadToken(SecretStore &store)
{
    const SecretStore::ReadResult read = store.copyMatching(tokenItem());
    if (read.status != SecretStatus::success || !isStorable(read.value))
        return std::nullopt;
    // A stateless decoder keeps each call independent; hasError turns invalid UTF-8 into no token.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString token = decoder.decode(read.value);
    if (decoder.hasError())
        return std::nullopt;
    return token;
}

void deleteToken(SecretStore &store)
{
    const std::int32_t status = store.remove(tokenItem());
    // A missing item is not an error, so deleting twice succeeds.
    if (status != SecretStatus::success && status != SecretStatus::itemNotFound)
        throw MobileSyncKeychainError(status, MobileSyncKeychainError::deleting);
}

} // namespace MobileSyncKeychain
