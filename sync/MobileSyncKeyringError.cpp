#include "MobileSyncKeyringError.h"

MobileSyncKeyringError::MobileSyncKeyringError(std::int32_t status, const QString &operation)
    : std::runtime_error(QStringLiteral("Mac 연결 토큰을 Keychain에서 %1하지 못했습니다 (%2).")
                             .arg(operation)
                             .arg(status)
                             .toStdString()),
      m_status(status),
      m_operation(operation)
{
}
