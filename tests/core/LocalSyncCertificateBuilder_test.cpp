/*
 * Tests makeSelfSignedServerCertificate by building DER certificates from a P-256 key and reading
 * them back through OpenSSL. Helpers convert the builder's Instant values to and from ASN.1 times,
 * extract the serial as unsigned bytes, and capture which LocalSyncSecurityError kind a call
 * throws. The fixture creates one key in SetUpTestSuite and frees it in TearDownTestSuite, so
 * every TEST_F shares it. The error tests use plain TEST and either make their own keys or pass
 * none. Checks cover the fields and extensions, canonical DER, time encoding across 2049 and 2050,
 * serial normalisation, and refusal of bad parameters and keys.
 */
#include "LocalSyncCertificateBuilder.h"

#include "LocalSyncSecurity.h"
#include "TestCertificates.h"
#include "X509Certificate.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <limits>

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/core_names.h>
#include <openssl/rsa.h>
#include <openssl/x509v3.h>

using LocalSyncSecurity::makeSelfSignedServerCertificate;
using Kind = LocalSyncSecurityError::Kind;

namespace {

const QByteArray serial16 = QByteArray::fromHex("8f0e0d0c0b0a09080706050403020100");
const QString commonName = QStringLiteral("Zezazod Local Sync");

// Midnight UTC of the given calendar day as an Instant, so expected validity bounds compare
// exactly with what is read back from the certificate.
Instant utc(int year, int month, int day)
{
    return InstantClock::fromDateTime(QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc()));
}

// Records a non-fatal failure on a null result but still returns it, so callers must ASSERT_TRUE
// before dereferencing.
X509Certificate::Pointer parsed(const QByteArray &der)
{
    X509Certificate::Pointer certificate = X509Certificate::fromDER(der);
    if (!certificate)
        ADD_FAILURE() << "OpenSSL cannot parse the certificate";
    return certificate;
}

// The certificate's serial as unsigned big-endian bytes.
QByteArray serialOf(X509 *certificate)
{
    // A null second argument makes ASN1_INTEGER_to_BN allocate a new BIGNUM, freed below.
    // BN_bn2bin writes the minimal big-endian magnitude without a sign, which is why the sign is
    // checked separately; a serial given as 00000102 reads back as 0102.
    BIGNUM *number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
    QByteArray bytes(BN_num_bytes(number), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char *>(bytes.data()));
    EXPECT_FALSE(BN_is_negative(number));
    BN_free(number);
    return bytes;
}

Instant instantOf(const ASN1_TIME *time)
{
    // Zero-initialised so fields ASN1_TIME_to_tm does not fill are defined. timegm reads the
    // broken-down time as UTC, matching utc() above.
    struct tm parts = {};
    EXPECT_EQ(ASN1_TIME_to_tm(time, &parts), 1);
    return InstantClock::fromUnixSeconds(static_cast<double>(timegm(&parts)));
}

// Returns the kind of the LocalSyncSecurityError that build throws. When nothing is thrown it
// records a failure and returns invalidPairingInput, so the row fails even if it expected that
// kind. Other exception types propagate and fail the test.
Kind failureOf(const std::function<void()> &build)
{
    try {
        build();
    } catch (const LocalSyncSecurityError &error) {
        return error.kind();
    }
    ADD_FAILURE() << "no error";
    return Kind::invalidPairingInput;
}

class LocalSyncCertificateBuilder : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { key = TestCertificates::generateECKey("P-256"); }
    static void TearDownTestSuite() { key.reset(); }

    // The subject name defaults to commonName, so most tests vary only the serial and validity.
    static QByteArray build(const QByteArray &serial, Instant notBefore, Instant notAfter,
                            const QString &name = commonName)
    {
        return makeSelfSignedServerCertificate(key.get(), serial, notBefore, notAfter, name);
    }

    // A static inline member, so the suite-level setup and the static build helper share one key
    // without a separate definition.
    static inline TestCertificates::Key key;
};

} // namespace

TEST_F(LocalSyncCertificateBuilder, CertificateIsASelfSignedV3ServerCertificate)
{
    // A built certificate parses, verifies with its own key and says what a pinned TLS server needs.
    const QByteArray der = build(serial16, utc(2024, 3, 1), utc(2044, 3, 1));
    const X509Certificate::Pointer certificate = parsed(der);
    ASSERT_TRUE(certificate);
    X509 *x = certificate.get();

    EXPECT_EQ(X509_get_version(x), X509_VERSION_3);
    // Verifying with the certificate's own public key shows it is self-signed, and EVP_PKEY_eq
    // then shows that key is the one passed in.
    EXPECT_EQ(X509_verify(x, X509_get0_pubkey(x)), 1);
    EXPECT_EQ(EVP_PKEY_eq(X509_get0_pubkey(x), key.get()), 1);
    EXPECT_EQ(X509_get_signature_nid(x), NID_ecdsa_with_SHA256);
    EXPECT_EQ(X509_NAME_cmp(X509_get_issuer_name(x), X509_get_subject_name(x)), 0);
    // A zero-filled 64-byte buffer, large enough for the expected common name and terminated for
    // EXPECT_STREQ.
    char name[64] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(x), NID_commonName, name, sizeof name);
    EXPECT_STREQ(name, "Zezazod Local Sync");
    EXPECT_EQ(serialOf(x), serial16);
    EXPECT_EQ(instantOf(X509_get0_notBefore(x)), utc(2024, 3, 1));
    EXPECT_EQ(instantOf(X509_get0_notAfter(x)), utc(2044, 3, 1));

    // Reused by each X509_get_ext_d2i call below, which writes whether that extension is marked
    // critical.
    int critical = -1;
    auto *constraints = static_cast<BASIC_CONSTRAINTS *>(X509_get_ext_d2i(x, NID_basic_constraints, &critical, nullptr));
    ASSERT_NE(constraints, nullptr);
    EXPECT_EQ(critical, 1);
    EXPECT_FALSE(constraints->ca);
    BASIC_CONSTRAINTS_free(constraints);
    // X509_check_ca returning 0 means OpenSSL would not accept the certificate as a CA under any
    // of its rules.
    EXPECT_FALSE(X509_check_ca(x));

    ASN1_BIT_STRING *usage = static_cast<ASN1_BIT_STRING *>(X509_get_ext_d2i(x, NID_key_usage, &critical, nullptr));
    ASSERT_NE(usage, nullptr);
    EXPECT_EQ(critical, 1);
    ASN1_BIT_STRING_free(usage);
    // The whole usage flag set must equal the digital-signature bit alone.
    EXPECT_EQ(X509_get_key_usage(x), static_cast<std::uint32_t>(KU_DIGITAL_SIGNATURE));

    auto *extendedUsage =
        static_cast<EXTENDED_KEY_USAGE *>(X509_get_ext_d2i(x, NID_ext_key_usage, &critical, nullptr));
    ASSERT_NE(extendedUsage, nullptr);
    EXPECT_EQ(critical, 0);
    ASSERT_EQ(sk_ASN1_OBJECT_num(extendedUsage), 1);
    EXPECT_EQ(OBJ_obj2nid(sk_ASN1_OBJECT_value(extendedUsage, 0)), NID_server_auth);
    EXTENDED_KEY_USAGE_free(extendedUsage);

    auto *names = static_cast<GENERAL_NAMES *>(X509_get_ext_d2i(x, NID_subject_alt_name, &critical, nullptr));
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(critical, 0);
    ASSERT_EQ(sk_GENERAL_NAME_num(names), 1);
    const GENERAL_NAME *dnsName = sk_GENERAL_NAME_value(names, 0);
    EXPECT_EQ(dnsName->type, GEN_DNS);
    GENERAL_NAMES_free(names);
    // The single DNS entry must match serverCertificateHostName, the name the client checks.
    EXPECT_EQ(X509_check_host(x, LocalSyncSecurity::serverCertificateHostName.data(), 0, 0, nullptr), 1);
    // Exactly four extensions, the ones checked above, so nothing else was added.
    EXPECT_EQ(X509_get_ext_count(x), 4);
}

TEST_F(LocalSyncCertificateBuilder, EncodingIsCanonicalDER)
{
    // OpenSSL re-encodes the parsed to-be-signed part to exactly the bytes that were signed.
    const QByteArray der = build(serial16, utc(2024, 3, 1), utc(2051, 3, 1), QStringLiteral("동기화 서버"));
    const X509Certificate::Pointer certificate = parsed(der);
    ASSERT_TRUE(certificate);
    unsigned char *reencoded = nullptr;
    // i2d_re_X509_tbs re-encodes the to-be-signed part instead of reusing the stored bytes, so
    // finding the result as a slice of der shows the builder already wrote the canonical encoding.
    const int size = i2d_re_X509_tbs(certificate.get(), &reencoded);
    ASSERT_GT(size, 0);
    const QByteArray toBeSigned(reinterpret_cast<const char *>(reencoded), size);
    OPENSSL_free(reencoded);
    // Offset 4 is an outer SEQUENCE header with a two-byte long-form length, followed directly by
    // the to-be-signed part.
    EXPECT_EQ(der.indexOf(toBeSigned), 4) << "the to-be-signed part follows the outer header";
    EXPECT_TRUE(toBeSigned.contains(QByteArray::fromHex("a003020102"))) << "version 3";
    EXPECT_TRUE(toBeSigned.contains(QByteArray::fromHex("300a06082a8648ce3d040302"))) << "no NULL parameters";
    // The identifier appears once in the to-be-signed signature field and once in the outer
    // signature algorithm.
    EXPECT_EQ(der.count(QByteArray::fromHex("300a06082a8648ce3d040302")), 2) << "both algorithm identifiers";
    // The non-ASCII name occurs once in the issuer and once in the subject, as raw UTF-8 bytes.
    EXPECT_EQ(der.count(QStringLiteral("동기화 서버").toUtf8()), 2) << "issuer and subject as UTF-8";
}

TEST_F(LocalSyncCertificateBuilder, TimesSwitchToGeneralizedTimeAfter2049)
{
    // notAfter in 2046 is a UTCTime, in 2050 a GeneralizedTime; both read back as the same instant.
    const struct {
        const char *name;
        Instant notAfter;
        int type;
    } rows[] = {
        {"2046", utc(2046, 6, 1), V_ASN1_UTCTIME},
        {"2049", utc(2049, 12, 31), V_ASN1_UTCTIME},
        {"2050", utc(2050, 1, 1), V_ASN1_GENERALIZEDTIME},
    };
    // Every row uses the same notBefore. The last day of 2049 must still be a UTCTime and the
    // first day of 2050 a GeneralizedTime, and both must read back as the exact instant.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const X509Certificate::Pointer certificate = parsed(build(serial16, utc(2026, 1, 1), row.notAfter));
        ASSERT_TRUE(certificate);
        EXPECT_EQ(ASN1_STRING_type(X509_get0_notAfter(certificate.get())), row.type);
        EXPECT_EQ(instantOf(X509_get0_notAfter(certificate.get())), row.notAfter);
    }
}

TEST_F(LocalSyncCertificateBuilder, SerialIsAPositiveInteger)
{
    // Serials are unsigned, minimal, and never zero.
    const struct {
        const char *name;
        QByteArray serial;
        QByteArray expected;
    } rows[] = {
        {"all-zero 16 bytes become 1", QByteArray(16, '\0'), QByteArray::fromHex("01")},
        {"single zero becomes 1", QByteArray(1, '\0'), QByteArray::fromHex("01")},
        {"top bit stays positive", QByteArray::fromHex("ff00"), QByteArray::fromHex("ff00")},
        {"leading zeros dropped", QByteArray::fromHex("00000102"), QByteArray::fromHex("0102")},
        {"20 bytes accepted", QByteArray(20, '\x7f'), QByteArray(20, '\x7f')},
    };
    // Rows cover zero serials, which become 1, and a set top bit, which must still read back as
    // positive. They also cover leading zeros, which are dropped, and a full 20-byte serial.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const X509Certificate::Pointer certificate = parsed(build(row.serial, utc(2026, 1, 1), utc(2027, 1, 1)));
        ASSERT_TRUE(certificate);
        EXPECT_EQ(serialOf(certificate.get()), row.expected);
    }
}

// A null key is passed on purpose. Reaching certificateCreationFailed rather than a key error
// shows the serial and validity are checked first.
TEST(LocalSyncCertificateBuilderErrors, BadParametersFailBeforeTheKeyIsTouched)
{
    // Bad serials or validity fail as certificateCreationFailed even with no key at all.
    const Instant start = utc(2026, 1, 1);
    const struct {
        const char *name;
        QByteArray serial;
        Instant notBefore;
        Instant notAfter;
    } rows[] = {
        {"21-byte serial", QByteArray(21, '\x01'), start, start + 1},
        {"empty serial", QByteArray(), start, start + 1},
        {"notAfter equal to notBefore", serial16, start, start},
        {"notAfter before notBefore", serial16, start, start - 1},
        {"notAfter beyond year 9999", serial16, start, utc(10000, 1, 1)},
        {"notAfter infinite", serial16, start, std::numeric_limits<double>::infinity()},
        {"notBefore not a number", serial16, std::numeric_limits<double>::quiet_NaN(), start},
    };
    // The serial must be 1 to 20 bytes. notAfter must be finite, strictly after notBefore and no
    // later than year 9999, and a NaN notBefore is refused.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOf([&] {
                      makeSelfSignedServerCertificate(nullptr, row.serial, row.notBefore, row.notAfter, commonName);
                  }),
                  Kind::certificateCreationFailed);
    }
}

TEST(LocalSyncCertificateBuilderErrors, KeysOtherThanAFullP256KeyAreRefused)
{
    // Only a private ECDSA P-256 key with an uncompressed public point can sign the certificate.
    const TestCertificates::Key p256 = TestCertificates::generateECKey("P-256");
    // A 1024-bit RSA key is generated only to be refused, so its size plays no part.
    const TestCertificates::Key rsa(EVP_RSA_gen(1024));
    const TestCertificates::Key ed25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    const TestCertificates::Key p384 = TestCertificates::generateECKey("P-384");
    const TestCertificates::Key secp256k1 = TestCertificates::generateECKey("secp256k1");
    const TestCertificates::Key publicOnly = TestCertificates::publicHalf(p256.get());
    const struct {
        const char *name;
        EVP_PKEY *key;
        Kind failure;
    } rows[] = {
        {"no key", nullptr, Kind::publicKeyUnavailable},
        {"RSA key", rsa.get(), Kind::publicKeyUnavailable},
        {"Ed25519 key", ed25519.get(), Kind::publicKeyUnavailable},
        {"P-384 (97-byte point)", p384.get(), Kind::invalidPublicKey},
        {"secp256k1 (65-byte point on another curve)", secp256k1.get(), Kind::invalidPublicKey},
        {"public key only", publicOnly.get(), Kind::signatureFailed},
    };
    // No key, RSA and Ed25519 give publicKeyUnavailable. Other EC curves give invalidPublicKey,
    // even with a 65-byte point, and a P-256 key without its private half gets through the key
    // checks and fails only at signing.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(failureOf([&] {
                      makeSelfSignedServerCertificate(row.key, serial16, utc(2026, 1, 1), utc(2027, 1, 1), commonName);
                  }),
                  row.failure);
        // Every failure must leave the OpenSSL error queue empty, so errors from one row cannot
        // show up in the next.
        EXPECT_EQ(ERR_peek_error(), 0UL) << "OpenSSL's complaints are not left queued";
    }
}

TEST(LocalSyncCertificateBuilderErrors, KeyPreferringCompressedPointsStillGetsAnUncompressedPoint)
{
    // The certificate needs the 65-byte point whatever encoding the key prefers for itself.
    TestCertificates::Key key = TestCertificates::generateECKey("P-256");
    // Sets the key's own preferred point encoding to compressed before building.
    ASSERT_EQ(EVP_PKEY_set_utf8_string_param(key.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, "compressed"), 1);
    const X509Certificate::Pointer certificate =
        parsed(makeSelfSignedServerCertificate(key.get(), serial16, utc(2026, 1, 1), utc(2027, 1, 1), commonName));
    ASSERT_TRUE(certificate);
    unsigned char *point = nullptr;
    // i2d_PUBKEY gives the SubjectPublicKeyInfo, whose last 65 bytes are the point. The leading
    // 0x04 marks uncompressed form, so the whole encoding must be longer than 65 bytes.
    const int size = i2d_PUBKEY(X509_get0_pubkey(certificate.get()), &point);
    ASSERT_GT(size, 65);
    EXPECT_EQ(point[size - 65], 0x04);
    OPENSSL_free(point);
}
