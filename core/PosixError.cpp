/*
 * Builds PosixError values whose text reads "<what> failed for <path>: <system text>", taking the
 * code either from errno or from a std::error_code.
 */
#include "PosixError.h"

#include <cerrno>
#include <cstring>

namespace {

PosixError withCode(int code, const QString &what, const QString &path)
{
    // The system text comes from strerror, decoded as local 8-bit, and the numeric code stays
    // available through code().
    return PosixError(code, QStringLiteral("%1 failed for %2: %3")
                                .arg(what, path, QString::fromLocal8Bit(std::strerror(code))));
}

} // namespace

PosixError PosixError::fromErrno(const QString &what, const QString &path)
{
    // errno is read at this call, so no system call may run between the failure and here.
    return withCode(errno, what, path);
}

PosixError PosixError::fromErrorCode(const std::error_code &error, const QString &what, const QString &path)
{
    return withCode(error.value(), what, path);
}
