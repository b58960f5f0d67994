#include "CalDAVPassword.h"

#include "ApplicationIdentifier.h"
#include "CalDAVError.h"
#include "SecretStatus.h"
#include "SecretStore.h"

#include <QStringDecoder>
#include <QUrl>

namespace CalDAVPassword {

namespace {

SecretItemAttributes query(const CalDAVState::Account &account)
{
    SecretItemAttributes item;
    item.service = ApplicationIdentifier::calendarServerService;
    item.account = account.id;
    return item;
}

CalDAVError storeFailure(std::int32_t status)
{
    return CalDAVError(CalDAVError::Kind::secretStoreFailed, QStringLiteral("상태 %1").arg(status));
}

} // namespace

SecretItemAttributes item(const CalDAVState::Account &account)
{
    SecretItemAttributes named = query(account);
    named.label = QStringLiteral("제다주르 캘린더 서버: %1 @ %2")
                      .arg(account.user, QUrl(account.server).toDisplayString(QUrl::RemoveUserInfo | QUrl::RemovePath));
    return named;
}

void save(SecretStore &store, const CalDAVState::Account &account, const QString &password)
{
    const QByteArray bytes = password.toUtf8();
    const std::int32_t updated = store.update(query(account), bytes);
    if (updated == SecretStatus::success)
        return;
    if (updated != SecretStatus::itemNotFound)
        throw storeFailure(updated);
    if (const std::int32_t added = store.add(item(account), bytes); added != SecretStatus::success)
        throw storeFailure(added);
}

std::optional<QString> load(SecretStore &store, const CalDAVState::Account &account)
{
    const SecretStore::ReadResult read = store.copyMatching(query(account));
    if (read.status != SecretStatus::success)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString password = decoder.decode(read.value);
    return decoder.hasError() ? std::nullopt : std::optional(password);
}

void remove(SecretStore &store, const CalDAVState::Account &account)
{
    const std::int32_t status = store.remove(query(account));
    if (status != SecretStatus::success && status != SecretStatus::itemNotFound)
        throw storeFailure(status);
}

} // namespace CalDAVPassword
