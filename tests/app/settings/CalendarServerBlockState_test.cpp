// What the settings' calendar block shows for the calendar-server sync's
// status, with the failures' texts as the sync service publishes them.
#include "settings/CalendarServerBlockState.h"

#include "CalDAVError.h"

#include <gtest/gtest.h>

namespace {

using State = CalendarServerBlockState;
using Kind = CalDAVError::Kind;

// All expected texts below are written for this locale; each case passes it to State::of, so times
// come out in Korean form.
const QLocale korean(QLocale::Korean, QLocale::SouthKorea);

TEST(CalendarServerBlockStateTest, TheBlockFollowsTheStatus)
{
    // Its user name and server address, joined by a middle dot, give accountLine below.
    const CalDAVState::Account account{QStringLiteral("id"), QStringLiteral("https://dav.example.com/"),
                                       QStringLiteral("alice"), false, {}};
    // A list found on the server; its display name is what listLine shows after its label.
    const CalDAVState::List list{QStringLiteral("https://dav.example.com/alice/tasks/"), QStringLiteral("제다주르")};
    const Instant syncedAt = InstantClock::fromDateTime(QDateTime(QDate(2026, 12, 13), QTime(15, 4)));
    const QString accountLine = QStringLiteral("alice · https://dav.example.com/");
    const QString listLine = QStringLiteral("목록: 제다주르");
    // The expected text for syncedAt: 15:04 reads as afternoon 3:04 on this locale's 12-hour
    // clock.
    const QString syncLine = QStringLiteral("마지막 동기화: 2026년 12월 13일 오후 3:04");
    // 64 hex digits, so 32 bytes; the expected fingerprint text splits them into colon-separated
    // pairs, 16 pairs per line.
    const QString fingerprint = QStringLiteral("00112233445566778899AABBCCDDEEFF0123456789ABCDEF0123456789ABCDEF");
    // Builds a failure's text the same way the sync service does, so the cases check that the
    // block shows the service's own messages rather than texts of its own.
    const auto failed = [](Kind kind) { return CalDAVError(kind).message(); };

    // Each case pairs a status with the whole expected state. Fields left out keep their defaults,
    // so an expectation names only what differs, such as isIdle being written only where it is
    // false. A setupError shows as errorText under the account form. A lastError, once a list is
    // chosen, shows as resultText with resultIsError set.
    const struct {
        const char *what;
        CalDAVStatus status;
        State expected;
    } cases[] = {
        {"not read yet", {}, {.progressText = QStringLiteral("불러오는 중…")}},
        {"no account: the form", {.loaded = true}, {.showsAccountForm = true}},
        {"a wrong password on connecting", {.loaded = true, .setupError = failed(Kind::authenticationFailed)},
         {.showsAccountForm = true, .errorText = QStringLiteral("인증에 실패했어요")}},
        {"a server that is down", {.loaded = true, .setupError = failed(Kind::unreachable)},
         {.showsAccountForm = true, .errorText = QStringLiteral("서버에 연결할 수 없어요")}},
        {"an untrusted certificate: its fingerprint in two lines",
         {.loaded = true, .setupError = failed(Kind::certificateUntrusted), .refusedCertificate = fingerprint},
         {.showsAccountForm = true, .errorText = QStringLiteral("서버 인증서를 믿을 수 없어요"),
          .fingerprintText = QStringLiteral("00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:\n"
                                            "01:23:45:67:89:AB:CD:EF:01:23:45:67:89:AB:CD:EF")}},
        {"connecting", {.loaded = true, .working = true},
         {.progressText = QStringLiteral("서버에 묻는 중…"), .showsAccountForm = true, .isIdle = false}},
        {"connected: the lists to choose from", {.loaded = true, .account = account, .lists = {list}},
         {.accountText = accountLine, .showsListChooser = true}},
        {"a list chosen, not synced yet", {.loaded = true, .account = account, .list = list},
         {.accountText = accountLine, .listText = listLine, .lastSyncText = QStringLiteral("아직 동기화하지 않았어요")}},
        {"syncing", {.loaded = true, .account = account, .list = list, .lastSyncAt = syncedAt, .working = true},
         {.accountText = accountLine, .listText = listLine, .lastSyncText = syncLine,
          .resultText = QStringLiteral("동기화하는 중…"), .isIdle = false}},
        {"synced", {.loaded = true, .account = account, .list = list, .lastSyncAt = syncedAt},
         {.accountText = accountLine, .listText = listLine, .lastSyncText = syncLine,
          .resultText = QStringLiteral("문제없이 동기화했어요")}},
        {"the password changed on the server",
         {.loaded = true, .account = account, .list = list, .lastSyncAt = syncedAt, .lastError = failed(Kind::authenticationFailed)},
         {.accountText = accountLine, .listText = listLine, .lastSyncText = syncLine,
          .resultText = QStringLiteral("인증에 실패했어요"), .resultIsError = true}},
        {"the certificate changed",
         {.loaded = true, .account = account, .list = list, .lastError = failed(Kind::certificateChanged)},
         {.accountText = accountLine, .listText = listLine, .lastSyncText = QStringLiteral("아직 동기화하지 않았어요"),
          .resultText = QStringLiteral("서버 인증서가 바뀌었어요"), .resultIsError = true}},
    };
    for (const auto &testCase : cases) {
        // Equality compares the whole state, so an extra field set by State::of fails a case just
        // like a missing one.
        const State state = State::of(testCase.status, korean);
        // The streamed texts show what was actually produced, with an empty string for each unset
        // one.
        EXPECT_EQ(state, testCase.expected)
            << testCase.what << ": " << state.resultText.value_or(QString()).toStdString() << " / "
            << state.lastSyncText.value_or(QString()).toStdString() << " / "
            << state.errorText.value_or(QString()).toStdString();
    }
}

} // namespace
