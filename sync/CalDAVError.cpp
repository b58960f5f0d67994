#include "CalDAVError.h"

#include "CalDAVCertificate.h"

CalDAVError::CalDAVError(Kind kind, const QString &detail, const QString &certificateFingerprint)
    : std::runtime_error(messageFor(kind).toStdString()), m_kind(kind), m_detail(detail), m_fingerprint(certificateFingerprint)
{
}

QString CalDAVError::messageFor(Kind kind)
{
    switch (kind) {
    case Kind::authenticationFailed: return QStringLiteral("인증에 실패했어요");
    case Kind::unreachable: return QStringLiteral("서버에 연결할 수 없어요");
    case Kind::certificateUntrusted: return QStringLiteral("서버 인증서를 믿을 수 없어요");
    case Kind::certificateChanged: return QStringLiteral("서버 인증서가 바뀌었어요");
    case Kind::insecureAddress: return QStringLiteral("암호화하지 않는 http 주소예요");
    case Kind::notConfigured: return QStringLiteral("캘린더 서버나 목록을 아직 정하지 않았어요");
    case Kind::passwordMissing: return QStringLiteral("저장한 비밀번호를 찾지 못했어요");
    case Kind::secretStoreFailed: return QStringLiteral("비밀번호를 키링에 두거나 지우지 못했어요");
    case Kind::listMissing: return QStringLiteral("고른 목록이 서버에 없어요");
    case Kind::refused: return QStringLiteral("서버가 요청을 거절했어요");
    case Kind::unreadableAnswer: return QStringLiteral("서버의 응답을 읽을 수 없어요");
    case Kind::keepsChanging: return QStringLiteral("서버의 할 일이 계속 바뀌어 맞추지 못했어요");
    case Kind::busy: return QStringLiteral("이 할 일 파일의 다른 동기화가 진행 중이에요");
    case Kind::cancelled: return QStringLiteral("동기화를 멈췄어요");
    }
    return {};
}

QString CalDAVError::fullText() const
{
    QString text = message();
    if (!m_detail.isEmpty())
        text += QStringLiteral(" (%1)").arg(m_detail);
    if (!m_fingerprint.isEmpty())
        text += QStringLiteral(": 인증서 SHA-256 지문 %1").arg(CalDAVCertificate::displayed(m_fingerprint));
    return text;
}
