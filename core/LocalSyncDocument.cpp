/*
 * Checks a sync document's protocol version and server identifier only.
 */
#include "LocalSyncDocument.h"

void LocalSyncDocument::validate() const
{
    LocalSyncProtocol::requireVersion(LocalSyncProtocol::currentVersion, protocolVersion);
    LocalSyncProtocol::requireValidDeviceID(serverDeviceID);
}
