#pragma once

#include "PosixError.h"

// A write that landed but whose durability is not confirmed: the new
// contents replaced the file (the rename succeeded), but syncing its folder
// failed, so a crash soon after might still bring the old file back. Not a
// failed write: whoever reports it must not invite writing the same change
// again, which would duplicate it. Carries the folder sync's errno.
class DurabilityUnconfirmedError : public PosixError
{
public:
    DurabilityUnconfirmedError(const QString &path, const PosixError &syncError)
        : PosixError(syncError.code(),
                     QStringLiteral("%1 was written, but its durability is not confirmed (%2)")
                         .arg(path, QString::fromUtf8(syncError.what())))
    {
    }
};
