/*
 * One comparison decides the retry: a current token differing from the rejected one is reused, and
 * an equal or absent one yields none.
 */
#include "CloudAccessTokenDataBoundary.h"

namespace CloudAccessTokenDataBoundary {

std::optional<QString> replacementAfterUnauthorized(const QString &rejectedAccessToken,
                                                    const std::optional<QString> &currentAccessToken)
{
    if (currentAccessToken && *currentAccessToken != rejectedAccessToken)
        return currentAccessToken;
    return std::nullopt;
}

} // namespace CloudAccessTokenDataBoundary
