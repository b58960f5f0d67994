/*
 * Keeps the connection token as one generic-password item, service mobileSyncService and account
 * "mac-auth-token", through SecretStore's update, add, copyMatching and remove. Every call builds
 * the same attributes through tokenItem. isStorable makes save and load accept only 1 to
 * maximumTokenBytes UTF-8 bytes.
 */
#include "MobileSyncKeyring.h"

#include "ApplicationIdentifier.h"
#include "SecretStore.h"

#include <QStringDecoder>

namespace MobileSyncKeyring {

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
    // Refused before the store is touched, so an over-long or empty token never replaces a stored
    // one.
    if (!isStorable(bytes))
        throw MobileSyncKeyringError(SecretStatus::invalidValue, MobileSyncKeyringError::saving);
    // Update first; only itemNotFound falls through to add, so any other failure leaves add
    // untried.
    const std::int32_t updated = store.update(tokenItem(), bytes);
    if (updated == SecretStatus::success)
        return;
    if (updated != SecretStatus::itemNotFound)
        throw MobileSyncKeyringError(updated, MobileSyncKeyringError::updating);
    const std::int32_t added = store.add(tokenItem(), bytes);
    if (added != SecretStatus::success)
        throw MobileSyncKeyringError(added, MobileSyncKeyringError::saving);
}

std::optional<QString> loadToken(SecretStore &store)
{
    const SecretStore::ReadResult read = store.copyMatching(tokenItem());
    if (read.status != SecretStatus::success || !isStorable(read.value))
        return std::nullopt;
    // Stateless decoding keeps calls independent; hasError maps invalid UTF-8 to no token instead
    // of replacement characters.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString token = decoder.decode(read.value);
    if (decoder.hasError())
        return std::nullopt;
    return token;
}

void deleteToken(SecretStore &store)
{
    const std::int32_t status = store.remove(tokenItem());
    // itemNotFound is accepted, so deleting an absent token succeeds.
    if (status != SecretStatus::success && status != SecretStatus::itemNotFound)
        throw MobileSyncKeyringError(status, MobileSyncKeyringError::deleting);
}

} // namespace MobileSyncKeyring
