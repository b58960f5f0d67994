#pragma once

#include <QString>

#include <optional>

// Whether a sign-in callback still belongs to the attempt in progress. Pure.
namespace CloudAuthorizationDataBoundary {

// True exactly when both current values are present and equal the expected
// ones; a callback for an abandoned or replaced attempt is not current.
bool isCurrentPendingAttempt(const QString &expectedState, const QString &expectedVerifier,
                             const std::optional<QString> &currentState, const std::optional<QString> &currentVerifier);

} // namespace CloudAuthorizationDataBoundary
