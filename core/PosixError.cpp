#include "PosixError.h"

#include <cerrno>
#include <cstring>

PosixError PosixError::fromErrno(const QString &what, const QString &path)
{
    const int code = errno;
    return PosixError(code, QStringLiteral("%1 failed for %2: %3")
                                .arg(what, path, QString::fromLocal8Bit(std::strerror(code))));
}
