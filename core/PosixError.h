#pragma once

#include <QString>

#include <stdexcept>
#include <system_error>

// A failed system call: the errno and a description naming what failed.
class PosixError : public std::runtime_error
{
public:
    PosixError(int code, const QString &description)
        : std::runtime_error(description.toStdString()), m_code(code) {}

    // "<what> failed for <path>: <system text>" with the current errno.
    static PosixError fromErrno(const QString &what, const QString &path);
    // The same for an error std::filesystem reported.
    static PosixError fromErrorCode(const std::error_code &error, const QString &what, const QString &path);

    int code() const { return m_code; }

private:
    int m_code;
};
