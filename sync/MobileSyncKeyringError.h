#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// A failed secret-store operation on the connection token. what() is the
// user-facing Korean description in UTF-8: "이 컴퓨터의 연결 토큰을 키링에 저장하지
// 못했습니다 (" + status + ").", "… 키링에서 갱신…" or "… 키링에서 삭제…". The
// text never contains the token.
class MobileSyncKeyringError : public std::runtime_error
{
public:
    // The three operations the text names.
    static inline const QString saving = QStringLiteral("저장");
    static inline const QString updating = QStringLiteral("갱신");
    static inline const QString deleting = QStringLiteral("삭제");

    MobileSyncKeyringError(std::int32_t status, const QString &operation);

    // The secret-store status (SecretStatus), invalidValue for a token
    // refused before the store was asked.
    std::int32_t status() const { return m_status; }
    const QString &operation() const { return m_operation; }
    QString localizedDescription() const { return QString::fromUtf8(what()); }

private:
    std::int32_t m_status;
    QString m_operation;
};
