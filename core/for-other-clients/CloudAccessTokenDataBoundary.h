#pragma once

#include <QString>

#include <optional>

// What to retry with after the server rejected an access token. Pure.
namespace CloudAccessTokenDataBoundary {

// The current token when it is present and not the rejected one (another
// request already refreshed it); otherwise none: a new token must be obtained.
std::optional<QString> replacementAfterUnauthorized(const QString &rejectedAccessToken,
                                                    const std::optional<QString> &currentAccessToken);

} // namespace CloudAccessTokenDataBoundary
