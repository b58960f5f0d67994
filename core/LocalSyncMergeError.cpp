/*
 * Builds the three merge error cases. Only incompatibleProtocol carries values, which also go into
 * what(). For example, expected 3 and received 2 give "incompatibleProtocol(expected: 3, received:
 * 2)".
 */
#include "LocalSyncMergeError.h"

#include <string>

LocalSyncMergeError LocalSyncMergeError::incompatibleProtocol(qint64 expected, qint64 received)
{
    return {Kind::incompatibleProtocol, expected, received,
            "incompatibleProtocol(expected: " + std::to_string(expected) + ", received: " + std::to_string(received) + ")"};
}

LocalSyncMergeError LocalSyncMergeError::invalidDeviceID()
{
    return {Kind::invalidDeviceID, 0, 0, "invalidDeviceID"};
}

LocalSyncMergeError LocalSyncMergeError::revisionExhausted()
{
    return {Kind::revisionExhausted, 0, 0, "revisionExhausted"};
}
