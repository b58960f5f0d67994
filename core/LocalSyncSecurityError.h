#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

// A failure of the pairing cryptography or of building the server
// certificate. what() is the user-facing Korean description in UTF-8.
class LocalSyncSecurityError : public std::runtime_error
{
public:
    enum class Kind {
        randomGenerationFailed,
        invalidPairingInput,
        publicKeyUnavailable,
        invalidPublicKey,
        certificateCreationFailed,
        signatureFailed,
    };

    // Every kind except randomGenerationFailed, which carries a status.
    explicit LocalSyncSecurityError(Kind kind);
    // The random generator answered with a non-zero status.
    static LocalSyncSecurityError randomGenerationFailed(std::int32_t status);

    Kind kind() const { return m_kind; }
    // The generator's status for randomGenerationFailed, else 0.
    std::int32_t status() const { return m_status; }
    QString localizedDescription() const { return QString::fromUtf8(what()); }

private:
    LocalSyncSecurityError(Kind kind, std::int32_t status);

    Kind m_kind;
    std::int32_t m_status;
};
