#pragma once

#include "CalDAVStatus.h"

#include <QLocale>
#include <QString>

#include <optional>

// What the settings window's calendar block ("캘린더 서버 (CalDAV)") shows
// for the calendar-server sync's status: the account form until an account
// is connected, then the account with "연결 해제", the list chooser until a
// list is chosen, and once one is, the list, the last sync and its result
// in plain Korean with "지금 동기화". A step's failure, and the fingerprint of
// a certificate a server was refused for (with a button to trust it), show
// whatever else does.
struct CalendarServerBlockState {
    static inline const QString title = QStringLiteral("캘린더 서버 (CalDAV)");
    static inline const QString explanation = QStringLiteral(
        "다른 캘린더 앱과 같은 할 일 목록을 써요. 비밀번호는 키링에만 저장해요.");
    static inline const QString httpWarning = QStringLiteral(
        "http는 암호화하지 않아 비밀번호와 할 일이 네트워크에 그대로 보여요. 믿을 수 있는 네트워크에서만 쓰세요.");
    static inline const QString neverSyncedText = QStringLiteral("아직 동기화하지 않았어요");
    static inline const QString workingText = QStringLiteral("동기화하는 중…");
    static inline const QString succeededText = QStringLiteral("문제없이 동기화했어요");
    static inline const QString loadingText = QStringLiteral("불러오는 중…");
    static inline const QString askingText = QStringLiteral("서버에 묻는 중…");
    static inline const QString certificateCaption = QStringLiteral(
        "서버 인증서의 SHA-256 지문이에요. 서버 관리자가 알려 준 지문과 같을 때만 신뢰하세요.");

    // loadingText before the account's state has been read (and nothing
    // else shows), askingText while a step runs before a list is chosen.
    std::optional<QString> progressText;
    bool showsAccountForm = false;
    // "alice · https://dav.example.com/", with "연결 해제".
    std::optional<QString> accountText;
    bool showsListChooser = false;
    // "목록: 제다주르".
    std::optional<QString> listText;
    // "마지막 동기화: …" or neverSyncedText, while a list is chosen.
    std::optional<QString> lastSyncText;
    // workingText, the last sync's failure, or succeededText after one.
    std::optional<QString> resultText;
    bool resultIsError = false;
    // A step's failure ("인증에 실패했어요", …).
    std::optional<QString> errorText;
    // The refused certificate's fingerprint in pairs, 16 to a line, under
    // certificateCaption, with the trust button (only on the form).
    std::optional<QString> fingerprintText;
    // Steps can be asked (none runs). The buttons stay enabled while one
    // runs, so that the keyboard focus stays on them; a press then does
    // nothing.
    bool isIdle = true;

    static CalendarServerBlockState of(const CalDAVStatus &status, const QLocale &locale);

    friend bool operator==(const CalendarServerBlockState &, const CalendarServerBlockState &) = default;
};
