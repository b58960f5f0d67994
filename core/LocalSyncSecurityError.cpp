/*
 * Builds each LocalSyncSecurityError through the private two-argument constructor, which turns the
 * kind into a fixed Korean description for what() and keeps the kind and status beside it; only
 * randomGenerationFailed puts its status into the text.
 */
#include "LocalSyncSecurityError.h"

namespace {

QString descriptionOf(LocalSyncSecurityError::Kind kind, std::int32_t status)
{
    using Kind = LocalSyncSecurityError::Kind;
    switch (kind) {
    case Kind::randomGenerationFailed:
        return QStringLiteral("안전한 난수를 만들지 못했습니다 (%1).").arg(status);
    case Kind::invalidPairingInput:
        return QStringLiteral("로컬 동기화 보안 입력이 올바르지 않습니다.");
    case Kind::publicKeyUnavailable:
        return QStringLiteral("로컬 동기화 공개 키를 불러오지 못했습니다.");
    case Kind::invalidPublicKey:
        return QStringLiteral("로컬 동기화 공개 키 형식이 올바르지 않습니다.");
    case Kind::certificateCreationFailed:
        return QStringLiteral("로컬 동기화 TLS 인증서를 만들지 못했습니다.");
    case Kind::signatureFailed:
        return QStringLiteral("로컬 동기화 TLS 인증서에 서명하지 못했습니다.");
    }
    // Reached only when `kind` holds a value outside the enumerators, since every enumerator
    // returns above.
    Q_UNREACHABLE();
}

} // namespace

// Kinds built this way carry status 0, which status() then reports.
LocalSyncSecurityError::LocalSyncSecurityError(Kind kind) : LocalSyncSecurityError(kind, 0) {}

LocalSyncSecurityError::LocalSyncSecurityError(Kind kind, std::int32_t status)
    : std::runtime_error(descriptionOf(kind, status).toStdString()), m_kind(kind), m_status(status)
{
}

LocalSyncSecurityError LocalSyncSecurityError::randomGenerationFailed(std::int32_t status)
{
    return LocalSyncSecurityError(Kind::randomGenerationFailed, status);
}
