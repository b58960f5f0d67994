/*
 * Builds the three kinds of TLS identity error, each holding a Korean user-facing text as UTF-8
 * inside runtime_error, which localizedDescription decodes back.
 */
#include "LocalSyncTLSIdentityStoreError.h"

LocalSyncTLSIdentityStoreError::LocalSyncTLSIdentityStoreError(Kind kind, std::int32_t status, const QString &description)
    : std::runtime_error(description.toStdString()), m_kind(kind), m_status(status)
{
}

LocalSyncTLSIdentityStoreError LocalSyncTLSIdentityStoreError::keyGenerationFailed(const QString &message)
{
    // A key failure carries an explanatory message instead of a store status, so its status stays
    // 0.
    return {Kind::keyGenerationFailed, 0, QStringLiteral("이 컴퓨터의 TLS 키를 만들지 못했습니다: ") + message};
}

LocalSyncTLSIdentityStoreError LocalSyncTLSIdentityStoreError::certificateStorageFailed(std::int32_t status)
{
    return {Kind::certificateStorageFailed, status,
            QStringLiteral("이 컴퓨터의 TLS 인증서를 키링에 저장하지 못했습니다 (%1).").arg(status)};
}

LocalSyncTLSIdentityStoreError LocalSyncTLSIdentityStoreError::identityUnavailable(std::int32_t status)
{
    return {Kind::identityUnavailable, status, QStringLiteral("이 컴퓨터의 TLS identity를 불러오지 못했습니다 (%1).").arg(status)};
}
