#include "LocalSyncCertificateBuilder.h"

#include "DER.h"
#include "OpenSSLErrorScope.h"
#include "X509Certificate.h"

#include <openssl/evp.h>
#include <openssl/obj_mac.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace LocalSyncSecurity {

namespace {

namespace Oid {
const QString ecdsaWithSHA256 = QStringLiteral("1.2.840.10045.4.3.2");
const QString ecPublicKey = QStringLiteral("1.2.840.10045.2.1");
const QString prime256v1 = QStringLiteral("1.2.840.10045.3.1.7");
const QString commonName = QStringLiteral("2.5.4.3");
const QString basicConstraints = QStringLiteral("2.5.29.19");
const QString keyUsage = QStringLiteral("2.5.29.15");
const QString extKeyUsage = QStringLiteral("2.5.29.37");
const QString subjectAltName = QStringLiteral("2.5.29.17");
const QString serverAuth = QStringLiteral("1.3.6.1.5.5.7.3.1");
} // namespace Oid

constexpr qsizetype maximumSerialByteCount = 20;
constexpr qsizetype uncompressedP256PointByteCount = 65;
constexpr char uncompressedPointPrefix = 0x04;
// X.509 v3 is version number 2.
const QByteArray version3 = QByteArray::fromHex("a003020102");
constexpr std::uint8_t extensionsTag = 0xA3;
constexpr std::uint8_t dnsNameTag = 0x82;
// keyUsage bit 0 (digitalSignature) is the top bit; the other 7 are unused.
constexpr char digitalSignatureOnly = static_cast<char>(0x80);

[[noreturn]] void fail(LocalSyncSecurityError::Kind kind)
{
    throw LocalSyncSecurityError(kind);
}

QByteArray uncompressedP256PublicPoint(EVP_PKEY *key)
{
    unsigned char *encoded = nullptr;
    const std::size_t size = key ? EVP_PKEY_get1_encoded_public_key(key, &encoded) : 0;
    const std::unique_ptr<unsigned char, void (*)(unsigned char *)> owner(
        encoded, [](unsigned char *bytes) { OPENSSL_free(bytes); });
    if (size == 0)
        fail(LocalSyncSecurityError::Kind::publicKeyUnavailable);
    const QByteArray point(reinterpret_cast<const char *>(encoded), static_cast<qsizetype>(size));
    if (point.size() != uncompressedP256PointByteCount || point[0] != uncompressedPointPrefix)
        fail(LocalSyncSecurityError::Kind::invalidPublicKey);
    // A 65-byte point of another curve (say secp256k1) would be mislabelled as P-256.
    char groupName[64] = {};
    if (EVP_PKEY_get_group_name(key, groupName, sizeof groupName, nullptr) != 1
        || std::string_view(groupName) != SN_X9_62_prime256v1)
        fail(LocalSyncSecurityError::Kind::invalidPublicKey);
    return point;
}

QByteArray ecdsaSHA256Signature(EVP_PKEY *key, const QByteArray &message)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    const auto *bytes = reinterpret_cast<const unsigned char *>(message.constData());
    const auto messageSize = static_cast<std::size_t>(message.size());
    std::size_t signatureSize = 0;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1
        || EVP_DigestSign(context.get(), nullptr, &signatureSize, bytes, messageSize) != 1)
        fail(LocalSyncSecurityError::Kind::signatureFailed);
    QByteArray signature(static_cast<qsizetype>(signatureSize), Qt::Uninitialized);
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &signatureSize, bytes,
                       messageSize)
        != 1)
        fail(LocalSyncSecurityError::Kind::signatureFailed);
    // ECDSA signatures in DER vary in length; the first call gave the maximum.
    signature.truncate(static_cast<qsizetype>(signatureSize));
    return signature;
}

QByteArray name(const QString &commonName)
{
    const QByteArray attribute =
        DER::sequence({DER::objectIdentifier(Oid::commonName), DER::tagged(DER::Tag::utf8String, commonName.toUtf8())});
    return DER::sequence({DER::sequence({attribute}, DER::Tag::set)});
}

QByteArray validity(Instant notBefore, Instant notAfter)
{
    if (!(notAfter > notBefore))
        fail(LocalSyncSecurityError::Kind::certificateCreationFailed);
    try {
        return DER::sequence({DER::certificateTime(notBefore), DER::certificateTime(notAfter)});
    } catch (const std::invalid_argument &) {
        fail(LocalSyncSecurityError::Kind::certificateCreationFailed);
    }
}

QByteArray extensions()
{
    const QByteArray hostName(serverCertificateHostName.data(), static_cast<qsizetype>(serverCertificateHostName.size()));
    return DER::tagged(
        extensionsTag,
        DER::sequence({
            DER::extensionValue(Oid::basicConstraints, true, DER::sequence({})),
            DER::extensionValue(Oid::keyUsage, true, DER::bitString(QByteArray(1, digitalSignatureOnly), 7)),
            DER::extensionValue(Oid::extKeyUsage, false, DER::sequence({DER::objectIdentifier(Oid::serverAuth)})),
            DER::extensionValue(Oid::subjectAltName, false, DER::sequence({DER::tagged(dnsNameTag, hostName)})),
        }));
}

} // namespace

QByteArray makeSelfSignedServerCertificate(EVP_PKEY *privateKey, const QByteArray &serialNumber, Instant notBefore,
                                           Instant notAfter, const QString &commonName)
{
    const OpenSSLErrorScope errorScope;
    const QByteArray validityPeriod = validity(notBefore, notAfter);
    if (serialNumber.isEmpty() || serialNumber.size() > maximumSerialByteCount)
        fail(LocalSyncSecurityError::Kind::certificateCreationFailed);
    QByteArray serial = serialNumber;
    // A serial must be positive.
    if (std::all_of(serial.cbegin(), serial.cend(), [](char byte) { return byte == '\0'; }))
        serial.back() = 0x01;

    const QByteArray publicPoint = uncompressedP256PublicPoint(privateKey);
    const QByteArray signatureAlgorithm = DER::sequence({DER::objectIdentifier(Oid::ecdsaWithSHA256)});
    const QByteArray subject = name(commonName);
    const QByteArray toBeSigned = DER::sequence({
        version3,
        DER::integer(serial),
        signatureAlgorithm,
        subject,
        validityPeriod,
        subject,
        DER::sequence({
            DER::sequence({DER::objectIdentifier(Oid::ecPublicKey), DER::objectIdentifier(Oid::prime256v1)}),
            DER::bitString(publicPoint, 0),
        }),
        extensions(),
    });
    const QByteArray certificate = DER::sequence({
        toBeSigned,
        signatureAlgorithm,
        DER::bitString(ecdsaSHA256Signature(privateKey, toBeSigned), 0),
    });
    if (!X509Certificate::fromDER(certificate))
        fail(LocalSyncSecurityError::Kind::certificateCreationFailed);
    return certificate;
}

} // namespace LocalSyncSecurity
