#pragma once

#include <QtGlobal>

#include <stdexcept>

// A sync record that breaks the protocol, or a revision that cannot grow.
// Carries no user-facing text: the server turns each case into a status code.
// Two errors are equal when their case and values are equal.
class LocalSyncMergeError : public std::runtime_error
{
public:
    enum class Kind { incompatibleProtocol, invalidDeviceID, revisionExhausted };

    // A version field is not the expected one.
    static LocalSyncMergeError incompatibleProtocol(qint64 expected, qint64 received);
    // A device identifier is empty or longer than 128 UTF-8 bytes.
    static LocalSyncMergeError invalidDeviceID();
    // The revision already is the largest unsigned 64-bit value.
    static LocalSyncMergeError revisionExhausted();

    Kind kind() const { return m_kind; }
    // Only meaningful for incompatibleProtocol; 0 otherwise.
    qint64 expected() const { return m_expected; }
    qint64 received() const { return m_received; }

    friend bool operator==(const LocalSyncMergeError &a, const LocalSyncMergeError &b)
    {
        return a.m_kind == b.m_kind && a.m_expected == b.m_expected && a.m_received == b.m_received;
    }

private:
    LocalSyncMergeError(Kind kind, qint64 expected, qint64 received, const std::string &what)
        : std::runtime_error(what), m_kind(kind), m_expected(expected), m_received(received) {}

    Kind m_kind;
    qint64 m_expected;
    qint64 m_received;
};
