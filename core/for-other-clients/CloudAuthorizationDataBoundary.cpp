/*
 * Matches a sign-in callback to the pending attempt by its state and verifier.
 */
#include "CloudAuthorizationDataBoundary.h"

namespace CloudAuthorizationDataBoundary {

bool isCurrentPendingAttempt(const QString &expectedState, const QString &expectedVerifier,
                             const std::optional<QString> &currentState, const std::optional<QString> &currentVerifier)
{
    // An empty optional never equals a QString, so missing values never match.
    return currentState == expectedState && currentVerifier == expectedVerifier;
}

} // namespace CloudAuthorizationDataBoundary
