#include "LocalSyncSecurity.h"

#include "TestCertificates.h"

#include <gtest/gtest.h>

#include <QSet>

#include <openssl/err.h>

#include <memory>

using namespace LocalSyncSecurity;

namespace {

// Hands out prepared draws in order and records how many were taken; a draw
// beyond the script fails the test and the generator.
struct ScriptedRandom {
    QList<QByteArray> draws;
    qsizetype taken = 0;
};

RandomSource scriptedSource(const std::shared_ptr<ScriptedRandom> &script)
{
    return [script](std::span<unsigned char> bytes) -> std::int32_t {
        if (script->taken == script->draws.size()) {
            ADD_FAILURE() << "more random draws than scripted";
            return -1;
        }
        const QByteArray &draw = script->draws[script->taken++];
        EXPECT_EQ(static_cast<std::size_t>(draw.size()), bytes.size());
        std::copy_n(draw.constData(), std::min<std::size_t>(bytes.size(), draw.size()), bytes.begin());
        return 0;
    };
}

QByteArray bigEndian64(std::uint64_t value)
{
    QByteArray bytes(8, '\0');
    for (int index = 7; index >= 0; --index, value >>= 8)
        bytes[index] = static_cast<char>(value & 0xFF);
    return bytes;
}

RandomSource failingSource(std::int32_t status)
{
    return [status](std::span<unsigned char>) { return status; };
}

const QByteArray vectorNonce = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
const QByteArray vectorPin = QByteArray::fromHex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
const QString vectorToken = QStringLiteral("ERERERERERERERERERERERERERERERERERERERERERE=");
// The expected values below come from the openssl command-line tool over
// byte strings laid out by hand (see the test names for the layout):
//   openssl kdf -keylen 32 -kdfopt digest:SHA256 -kdfopt pass:0123456789
//       -kdfopt hexsalt:<context ‖ 00000020 ‖ nonce ‖ 00000020 ‖ pin> -kdfopt iter:600000 PBKDF2
//   openssl mac -digest SHA256 -macopt hexkey:<key> HMAC < message
const QByteArray vectorKey = QByteArray::fromHex("ae225e1afe39cc06c7f57c9e229d6c8fc064e7c2b6201efdbc7745994cd1eb30");
const QByteArray vectorClientProof =
    QByteArray::fromHex("145dea50530983fa9bcad4efd1247335e7b1a886803cd02bf8848d0e599602d3");
const QByteArray vectorServerProof =
    QByteArray::fromHex("8a55dc0768521c0a35d70eeab2905ea6fb63f216394a08459925f3d94786e502");

} // namespace

TEST(LocalSyncSecurityError, DescriptionsAreTheKoreanTexts)
{
    // Each error kind reads as its user-facing sentence.
    using Kind = LocalSyncSecurityError::Kind;
    const struct {
        LocalSyncSecurityError error;
        const char *text;
    } rows[] = {
        {LocalSyncSecurityError::randomGenerationFailed(-25), "안전한 난수를 만들지 못했습니다 (-25)."},
        {LocalSyncSecurityError(Kind::invalidPairingInput), "로컬 동기화 보안 입력이 올바르지 않습니다."},
        {LocalSyncSecurityError(Kind::publicKeyUnavailable), "로컬 동기화 공개 키를 불러오지 못했습니다."},
        {LocalSyncSecurityError(Kind::invalidPublicKey), "로컬 동기화 공개 키 형식이 올바르지 않습니다."},
        {LocalSyncSecurityError(Kind::certificateCreationFailed), "로컬 동기화 TLS 인증서를 만들지 못했습니다."},
        {LocalSyncSecurityError(Kind::signatureFailed), "로컬 동기화 TLS 인증서에 서명하지 못했습니다."},
    };
    for (const auto &row : rows) {
        EXPECT_EQ(row.error.localizedDescription(), QString::fromUtf8(row.text));
        EXPECT_STREQ(row.error.what(), row.text);
    }
    EXPECT_EQ(rows[0].error.status(), -25);
}

TEST(LocalSyncSecurity, RandomBytesRejectsCountsBelowOne)
{
    // A request for no bytes or a negative count is an invalid input, not an empty answer.
    for (const int count : {0, -1}) {
        SCOPED_TRACE(count);
        try {
            randomBytes(count);
            ADD_FAILURE() << "no error";
        } catch (const LocalSyncSecurityError &error) {
            EXPECT_EQ(error.kind(), LocalSyncSecurityError::Kind::invalidPairingInput);
        }
    }
}

TEST(LocalSyncSecurity, RandomBytesPassesTheGeneratorStatusOn)
{
    // A failing generator surfaces as randomGenerationFailed with its status.
    try {
        randomBytes(32, failingSource(-42));
        ADD_FAILURE() << "no error";
    } catch (const LocalSyncSecurityError &error) {
        EXPECT_EQ(error.kind(), LocalSyncSecurityError::Kind::randomGenerationFailed);
        EXPECT_EQ(error.status(), -42);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("안전한 난수를 만들지 못했습니다 (-42)."));
    }
}

TEST(LocalSyncSecurity, SystemRandomBytesAreFreshEachTime)
{
    // The system generator fills exactly the requested count with new bytes.
    const QByteArray first = randomBytes(32);
    const QByteArray second = randomBytes(32);
    EXPECT_EQ(first.size(), 32);
    EXPECT_NE(first, second);
    EXPECT_EQ(randomBytes(1).size(), 1);
}

TEST(LocalSyncSecurity, RandomPairingCodeRejectionSampling)
{
    // Draws below 2^64 mod 10^10 are discarded; the rest give v mod 10^10 with leading zeros.
    const struct {
        const char *name;
        QList<QByteArray> draws;
        const char *code;
    } rows[] = {
        {"just below the bound is redrawn", {bigEndian64(3709551615ULL), bigEndian64(3709551616ULL)}, "3709551616"},
        {"zero is redrawn until accepted", {bigEndian64(0), bigEndian64(0), bigEndian64(UINT64_MAX)}, "3709551615"},
        {"ten to the tenth is all zeros", {bigEndian64(10'000'000'000ULL)}, "0000000000"},
        {"leading zeros are kept", {bigEndian64(10'000'000'042ULL)}, "0000000042"},
        {"first byte is most significant", {QByteArray::fromHex("0102030405060708")}, "9790382856"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const auto script = std::make_shared<ScriptedRandom>(ScriptedRandom{row.draws});
        EXPECT_EQ(randomPairingCode(scriptedSource(script)), QString::fromLatin1(row.code));
        EXPECT_EQ(script->taken, row.draws.size());
    }
}

TEST(LocalSyncSecurity, RandomPairingCodeFailsWithTheGenerator)
{
    // A generator failure is reported, not turned into a code.
    try {
        randomPairingCode(failingSource(7));
        ADD_FAILURE() << "no error";
    } catch (const LocalSyncSecurityError &error) {
        EXPECT_EQ(error.kind(), LocalSyncSecurityError::Kind::randomGenerationFailed);
        EXPECT_EQ(error.status(), 7);
    }
}

TEST(LocalSyncSecurity, SystemPairingCodesAreValidAndVaried)
{
    // Codes from the real generator are always 10 ASCII digits and not repeated.
    QSet<QString> codes;
    for (int draw = 0; draw < 200; ++draw) {
        const QString code = randomPairingCode();
        ASSERT_TRUE(isValidPairingCode(code)) << code.toStdString();
        codes.insert(code);
    }
    EXPECT_GT(codes.size(), 195);
}

TEST(LocalSyncSecurity, IsValidPairingCode)
{
    // Only exactly ten ASCII digits form a code.
    const struct {
        const char *name;
        QString code;
        bool valid;
    } rows[] = {
        {"ten ASCII digits", QStringLiteral("0123456789"), true},
        {"all zeros", QStringLiteral("0000000000"), true},
        {"nine digits", QStringLiteral("012345678"), false},
        {"eleven digits", QStringLiteral("01234567890"), false},
        {"empty", QString(), false},
        {"full-width digits", QStringLiteral("０１２３４５６７８９"), false},
        {"Arabic-Indic digits", QStringLiteral("٠١٢٣٤٥٦٧٨٩"), false},
        {"a letter", QStringLiteral("01234a6789"), false},
        {"a sign", QStringLiteral("+123456789"), false},
        {"trailing newline", QStringLiteral("012345678\n"), false},
        {"inner space", QStringLiteral("01234 6789"), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(isValidPairingCode(row.code), row.valid);
    }
}

TEST(LocalSyncSecurity, NormalizedDeviceName)
{
    // Names are trimmed, default to "iPhone" and keep 80 user-perceived characters.
    const QString combining = QStringLiteral("e\u0301");
    const QString flag = QStringLiteral("🇰🇷");
    const struct {
        const char *name;
        QString input;
        QString expected;
    } rows[] = {
        {"spaces and newlines only", QStringLiteral(" \n\t \r\n "), QStringLiteral("iPhone")},
        {"empty", QString(), QStringLiteral("iPhone")},
        {"trimmed at both ends", QStringLiteral("\n  민지의 iPhone \t"), QStringLiteral("민지의 iPhone")},
        {"inner spaces kept", QStringLiteral("My  Phone"), QStringLiteral("My  Phone")},
        {"100 letters keep 80", QString(100, QLatin1Char('a')), QString(80, QLatin1Char('a'))},
        {"exactly 80 kept whole", QString(80, QLatin1Char('b')), QString(80, QLatin1Char('b'))},
        {"combining marks stay with their letter", combining.repeated(100), combining.repeated(80)},
        {"flags count as one character", flag.repeated(100), flag.repeated(80)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(normalizedDeviceName(row.input), row.expected);
    }
}

TEST(LocalSyncSecurity, PBKDF2MatchesRFC7914Vectors)
{
    // PBKDF2-HMAC-SHA256 known answers from RFC 7914 section 11.
    EXPECT_EQ(pbkdf2HMACSHA256("passwd", "salt", 1, 64),
              QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
                                  "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"));
    EXPECT_EQ(pbkdf2HMACSHA256("Password", "NaCl", 80000, 64),
              QByteArray::fromHex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
                                  "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"));
}

TEST(LocalSyncSecurity, PBKDF2RefusesAnEmptyKey)
{
    // Asking for no output is refused rather than answered with nothing useful.
    EXPECT_EQ(pbkdf2HMACSHA256("passwd", "salt", 1, 0), std::nullopt);
}

TEST(LocalSyncSecurity, HMACMatchesRFC4231Vectors)
{
    // HMAC-SHA256 known answers from RFC 4231 (test cases 1-4, 6, 7) and the empty key.
    const QByteArray longKey(131, '\xaa');
    const struct {
        const char *name;
        QByteArray key;
        QByteArray message;
        const char *tag;
    } rows[] = {
        {"case 1", QByteArray(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"case 2", "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {"case 3", QByteArray(20, '\xaa'), QByteArray(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {"case 4", QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"), QByteArray(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {"case 6", longKey, "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {"case 7", longKey,
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to "
         "be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
        {"empty key and message", QByteArray(), QByteArray(),
         "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hmacSHA256(row.key, row.message).toHex(), QByteArray(row.tag));
    }
}

TEST(LocalSyncSecurity, DerivePairingKeyUsesTheContextNonceAndPinSalt)
{
    // Salt = context ‖ u32 length ‖ nonce ‖ u32 length ‖ pin; password = the code's digits.
    EXPECT_EQ(derivePairingKey(QStringLiteral("0123456789"), vectorNonce, vectorPin), vectorKey);
}

TEST(LocalSyncSecurity, DerivePairingKeyRefusesMalformedInput)
{
    // Wrong sizes or an invalid code give no key instead of a weaker one.
    const QString code = QStringLiteral("0123456789");
    const struct {
        const char *name;
        QString code;
        QByteArray nonce;
        QByteArray pin;
    } rows[] = {
        {"31-byte nonce", code, vectorNonce.left(31), vectorPin},
        {"33-byte nonce", code, vectorNonce + '\0', vectorPin},
        {"empty nonce", code, QByteArray(), vectorPin},
        {"31-byte pin", code, vectorNonce, vectorPin.left(31)},
        {"33-byte pin", code, vectorNonce, vectorPin + '\0'},
        {"nine-digit code", QStringLiteral("012345678"), vectorNonce, vectorPin},
        {"full-width code", QStringLiteral("０１２３４５６７８９"), vectorNonce, vectorPin},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(derivePairingKey(row.code, row.nonce, row.pin), std::nullopt);
    }
}

TEST(LocalSyncSecurity, ClientProofLayout)
{
    // HMAC over context ‖ nonce ‖ pin ‖ normalised UTF-8 name (each length-prefixed) ‖ u32 3.
    EXPECT_EQ(clientProof(vectorKey, vectorNonce, vectorPin, QStringLiteral("  민지의 iPhone\n")), vectorClientProof);
}

TEST(LocalSyncSecurity, ServerProofLayout)
{
    // HMAC over context ‖ nonce ‖ pin ‖ name ‖ client proof ‖ token (each length-prefixed) ‖ u32 3.
    EXPECT_EQ(serverProof(vectorKey, vectorNonce, vectorPin, QStringLiteral("민지의 iPhone"), vectorClientProof,
                          vectorToken),
              vectorServerProof);
}

TEST(LocalSyncSecurity, ProofsDependOnEveryInput)
{
    // Changing any bound value changes the proof; only the name's normalisation is ignored.
    const QString name = QStringLiteral("Phone");
    const QByteArray proof = clientProof(vectorKey, vectorNonce, vectorPin, name);
    EXPECT_EQ(clientProof(vectorKey, vectorNonce, vectorPin, QStringLiteral("\n Phone ")), proof);
    EXPECT_NE(clientProof(vectorKey, vectorNonce, vectorPin, QStringLiteral("Phone2")), proof);
    EXPECT_NE(clientProof(vectorKey, vectorPin, vectorNonce, name), proof);
    EXPECT_NE(clientProof(vectorClientProof, vectorNonce, vectorPin, name), proof);

    const QByteArray answer = serverProof(vectorKey, vectorNonce, vectorPin, name, proof, vectorToken);
    EXPECT_NE(serverProof(vectorKey, vectorNonce, vectorPin, name, proof, vectorToken.left(43)), answer);
    EXPECT_NE(serverProof(vectorKey, vectorNonce, vectorPin, name, vectorClientProof, vectorToken), answer);
}

TEST(LocalSyncSecurity, ConstantTimeEquals)
{
    // Equal only for the same length and bytes; two empty inputs are equal.
    const QByteArray base = QByteArray::fromHex("00112233445566778899");
    QByteArray lastDiffers = base;
    lastDiffers.back() = 0x55;
    QByteArray firstDiffers = base;
    firstDiffers.front() = 0x01;
    const struct {
        const char *name;
        QByteArray a;
        QByteArray b;
        bool equal;
    } rows[] = {
        {"same bytes", base, QByteArray(base), true},
        {"both empty", QByteArray(), QByteArray(), true},
        {"last byte differs", base, lastDiffers, false},
        {"first byte differs", base, firstDiffers, false},
        {"prefix is shorter", base, base.left(9), false},
        {"empty against bytes", QByteArray(), base, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(constantTimeEquals(row.a, row.b), row.equal);
        EXPECT_EQ(constantTimeEquals(row.b, row.a), row.equal);
    }
}

TEST(LocalSyncSecurity, CertificatePinIsSHA256InLowerCaseHex)
{
    // The pin is SHA-256 of the bytes given; its text form is 64 lower-case hex digits.
    const QByteArray pin = certificatePin("abc");
    EXPECT_EQ(hexadecimalCertificatePin(pin),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(hexadecimalCertificatePin(QByteArray::fromHex("000FA0FF")), QStringLiteral("000fa0ff"));
}

class ValidatedLeafCertificatePin : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        owner = TestCertificates::generateECKey("P-256");
        key = owner.get();
        current = TestCertificates::currentCertificate(key);
    }
    static void TearDownTestSuite() { owner.reset(); }

    static inline TestCertificates::Key owner;
    static inline EVP_PKEY *key = nullptr;
    static inline QByteArray current;
};

TEST_F(ValidatedLeafCertificatePin, AcceptsACurrentSelfSignedLeaf)
{
    // A current self-signed leaf yields its pin, with or without the matching expected pin.
    const QByteArray pin = certificatePin(current);
    EXPECT_EQ(validatedLeafCertificatePin({current}), pin);
    EXPECT_EQ(validatedLeafCertificatePin({current}, pin), pin);
    const QByteArray other = TestCertificates::currentCertificate(key);
    EXPECT_EQ(validatedLeafCertificatePin({current, other}), pin) << "only the leaf is anchored";
}

TEST_F(ValidatedLeafCertificatePin, RejectsUntrustworthyChains)
{
    // Anything but an intact, current, self-signed leaf with the expected pin gives nothing.
    QByteArray tamperedBody = current;
    const qsizetype nameAt = tamperedBody.indexOf("Zezazod");
    ASSERT_GT(nameAt, 0);
    tamperedBody[nameAt] = 'X';
    QByteArray tamperedSignature = current;
    tamperedSignature.back() = static_cast<char>(tamperedSignature.back() ^ 0x01);
    const QByteArray wrongPin = certificatePin(TestCertificates::currentCertificate(key));
    const struct {
        const char *name;
        QList<QByteArray> chain;
        std::optional<QByteArray> expectedPin;
    } rows[] = {
        {"empty chain", {}, std::nullopt},
        {"tampered body", {tamperedBody}, std::nullopt},
        {"tampered signature", {tamperedSignature}, std::nullopt},
        {"expired", {TestCertificates::certificateValidBetween(key, -2 * 86400, -60)}, std::nullopt},
        {"not yet valid", {TestCertificates::certificateValidBetween(key, 3600, 2 * 86400)}, std::nullopt},
        {"wrong expected pin", {current}, wrongPin},
        {"expected pin of another length", {current}, certificatePin(current).left(31)},
        {"not a certificate", {QByteArray("not a certificate")}, std::nullopt},
        {"trailing byte", {current + '\0'}, std::nullopt},
        {"valid certificate only second", {tamperedSignature, current}, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(validatedLeafCertificatePin(row.chain, row.expectedPin), std::nullopt);
        EXPECT_EQ(ERR_peek_error(), 0UL) << "OpenSSL's complaints are not left queued";
    }
}

TEST_F(ValidatedLeafCertificatePin, KeepsErrorsQueuedBeforeIt)
{
    // Only the check's own OpenSSL errors are dropped; a caller's earlier error stays for the caller.
    ERR_raise(ERR_LIB_USER, 42);
    EXPECT_EQ(validatedLeafCertificatePin({QByteArray("not a certificate")}), std::nullopt);
    EXPECT_EQ(ERR_GET_REASON(ERR_peek_last_error()), 42);
    ERR_clear_error();
}
