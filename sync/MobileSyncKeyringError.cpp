/*
 * Builds the error text: arg(place, operation) fills %1 and %2, then arg(status) fills %3; saving
 * takes a different place phrase from updating and deleting.
 */
#include "MobileSyncKeyringError.h"

MobileSyncKeyringError::MobileSyncKeyringError(std::int32_t status, const QString &operation)
    : std::runtime_error(QStringLiteral("이 컴퓨터의 연결 토큰을 %1 %2하지 못했습니다 (%3).")
                             .arg(operation == saving ? QStringLiteral("키링에") : QStringLiteral("키링에서"), operation)
                             .arg(status)
                             .toStdString()),
      m_status(status),
      m_operation(operation)
{
}
