#pragma once

#include <QString>

#include <stdexcept>

// A failed system call: the errno and a description naming what failed.
class PosixError : public std::runtime_error
{
public:
    PosixError(int code, const QString &description)
        : std::runtime_error(description.toStdString()), m_code(code) {}

    // "<what> failed for <path>: <system text>" with the current errno.
    static PosixError fromErrno(const QString &what, const QString &path);

    int code() const { return m_code; }

private:
    int m_code;
};
