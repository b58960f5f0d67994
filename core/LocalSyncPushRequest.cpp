/*
 * Checks the version first and the device identifier second, so a wrong version is reported even
 * when both are bad.
 */
#include "LocalSyncPushRequest.h"

void LocalSyncPushRequest::validate() const
{
    LocalSyncProtocol::requireVersion(LocalSyncProtocol::currentVersion, protocolVersion);
    LocalSyncProtocol::requireValidDeviceID(deviceID);
}
