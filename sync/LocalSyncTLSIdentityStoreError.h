#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// A failure to load or create the sync server's TLS identity. what() is the
// user-facing Korean description in UTF-8.
class LocalSyncTLSIdentityStoreError : public std::runtime_error
{
public:
    enum class Kind {
        keyGenerationFailed,
        certificateStorageFailed,
        identityUnavailable,
    };

    // "이 컴퓨터의 TLS 키를 만들지 못했습니다: " + message
    static LocalSyncTLSIdentityStoreError keyGenerationFailed(const QString &message);
    // "이 컴퓨터의 TLS 인증서를 키링에 저장하지 못했습니다 (" + status + ")."
    static LocalSyncTLSIdentityStoreError certificateStorageFailed(std::int32_t status);
    // "이 컴퓨터의 TLS identity를 불러오지 못했습니다 (" + status + ")."
    static LocalSyncTLSIdentityStoreError identityUnavailable(std::int32_t status);

    Kind kind() const { return m_kind; }
    // The secret-store status of the two storage cases, else 0.
    std::int32_t status() const { return m_status; }
    QString localizedDescription() const { return QString::fromUtf8(what()); }

private:
    LocalSyncTLSIdentityStoreError(Kind kind, std::int32_t status, const QString &description);

    Kind m_kind;
    std::int32_t m_status;
};
