#include "settings/CalendarServerBlockState.h"

#include "CalDAVCertificate.h"
#include "ui/DateText.h"

namespace {

std::optional<QString> unlessEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

} // namespace

CalendarServerBlockState CalendarServerBlockState::of(const CalDAVStatus &status, const QLocale &locale)
{
    CalendarServerBlockState state;
    state.isIdle = !status.working;
    state.errorText = unlessEmpty(status.setupError);
    if (!status.refusedCertificate.isEmpty()) {
        const QString &fingerprint = status.refusedCertificate;
        const qsizetype half = fingerprint.size() / 2;
        state.fingerprintText = CalDAVCertificate::displayed(fingerprint.left(half)) + QStringLiteral(":\n") +
                                CalDAVCertificate::displayed(fingerprint.mid(half));
    }
    if (!status.loaded) {
        state.progressText = loadingText;
        return state;
    }
    if (status.working && !status.list)
        state.progressText = askingText;
    if (!status.account) {
        state.showsAccountForm = true;
        return state;
    }
    state.accountText = status.account->user + QStringLiteral(" · ") + status.account->server;
    if (!status.list) {
        state.showsListChooser = true;
        return state;
    }
    state.listText = QStringLiteral("목록: ") + status.list->name;
    state.lastSyncText =
        status.lastSyncAt
            ? QStringLiteral("마지막 동기화: ") +
                  DateText::dateTime(InstantClock::toDateTime(*status.lastSyncAt).toLocalTime(), locale)
            : neverSyncedText;
    if (status.working)
        state.resultText = workingText;
    else if (!status.lastError.isEmpty())
        state.resultText = status.lastError;
    else if (status.lastSyncAt)
        state.resultText = succeededText;
    state.resultIsError = !status.working && !status.lastError.isEmpty();
    return state;
}
