#pragma once

#include <QString>

#include <stdexcept>

// A failure of the sync with a calendar server, with the plain Korean text a
// user sees (what()) and, apart, what the system said about it (`detail`:
// a network library's text, an HTTP status) for the tool and the logs. A
// refused certificate carries its SHA-256 fingerprint, to show the user.
class CalDAVError : public std::runtime_error
{
public:
    enum class Kind {
        authenticationFailed, // 401, or 403 before anything was found
        unreachable,          // no connection, no answer in time
        certificateUntrusted, // not signed by the system's authorities, and not trusted by the user
        certificateChanged,   // another certificate than the one the user trusted
        insecureAddress,      // http:// without the user asking for it
        notConfigured,        // no account, or no list chosen
        passwordMissing,      // the secret store has no password for the account
        secretStoreFailed,    // the secret store would not keep or let go of the password
        listMissing,          // the chosen list is gone from the server
        refused,              // any other HTTP failure
        unreadableAnswer,     // an answer that is no WebDAV
        keepsChanging,        // conflicts every time, for every attempt
        busy,                 // another sync of the same todo file is running
        cancelled,
    };

    CalDAVError(Kind kind, const QString &detail = {}, const QString &certificateFingerprint = {});

    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromUtf8(what()); }
    const QString &detail() const { return m_detail; }
    // 64 upper-case hexadecimal digits; empty unless a certificate was refused.
    const QString &certificateFingerprint() const { return m_fingerprint; }
    // The message with the detail in parentheses, and the fingerprint.
    QString fullText() const;

    static QString messageFor(Kind kind);

private:
    Kind m_kind;
    QString m_detail;
    QString m_fingerprint;
};
