/*
 * Checks the version, then the device identifier, then the document, so the first check that fails
 * decides the error thrown.
 */
#include "LocalSyncReplicaSnapshot.h"

void LocalSyncReplicaSnapshot::validate() const
{
    LocalSyncProtocol::requireVersion(LocalSyncProtocol::currentVersion, protocolVersion);
    LocalSyncProtocol::requireValidDeviceID(deviceID);
    document.validate();
}
