/*
 * Keeps the kind beside a UTF-8 copy of the description, which is what what() returns.
 */
#include "LocalSyncPeerError.h"

LocalSyncPeerError::LocalSyncPeerError(Kind kind, const QString &description)
    : std::runtime_error(description.toStdString()), m_kind(kind)
{
}
