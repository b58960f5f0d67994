#include "DER.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

#include <limits>

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

Instant utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return InstantClock::fromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second), QTimeZone::utc()));
}

} // namespace

TEST(DER, Length)
{
    // Short form below 128, else 0x80 + byte count and the minimal big-endian bytes.
    const struct {
        std::uint64_t count;
        const char *encoded;
    } rows[] = {
        {0, "00"},           {127, "7f"},          {128, "8180"},         {255, "81ff"},
        {256, "820100"},     {65535, "82ffff"},    {65536, "83010000"},   {0x1234567890ULL, "851234567890"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.count);
        EXPECT_EQ(DER::length(row.count).toHex(), QByteArray(row.encoded));
    }
}

TEST(DER, TaggedAndSequence)
{
    // Content is prefixed by its tag and length; sequences concatenate encoded elements.
    EXPECT_EQ(DER::tagged(0x04, hex("abcd")).toHex(), "0402abcd");
    const QByteArray long200(200, '\x5a');
    EXPECT_EQ(DER::tagged(0x04, long200), hex("0481c8") + long200);
    EXPECT_EQ(DER::sequence({}).toHex(), "3000");
    EXPECT_EQ(DER::sequence({hex("0101ff"), hex("0500")}).toHex(), "30050101ff0500");
    EXPECT_EQ(DER::sequence({hex("0500")}, DER::Tag::set).toHex(), "31020500");
}

TEST(DER, Integer)
{
    // Unsigned big-endian bytes, minimal, with a zero byte when the top bit is set.
    const struct {
        const char *name;
        const char *bytes;
        const char *encoded;
    } rows[] = {
        {"leading zeros dropped before a high byte", "000080", "02020080"},
        {"all zeros become one zero", "0000", "020100"},
        {"empty becomes zero", "", "020100"},
        {"small positive", "7f", "02017f"},
        {"high bit gets a zero byte", "80", "02020080"},
        {"one after zeros", "00000000000000000000000000000001", "020101"},
        {"multi-byte kept whole", "0102ff", "02030102ff"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DER::integer(hex(row.bytes)).toHex(), QByteArray(row.encoded));
    }
}

TEST(DER, ObjectIdentifier)
{
    // 40 × first + second arc, then base-128 groups with continuation bits.
    const struct {
        const char *oid;
        const char *encoded;
    } rows[] = {
        {"1.2.840.10045.4.3.2", "06082a8648ce3d040302"},
        {"1.2.840.10045.2.1", "06072a8648ce3d0201"},
        {"1.2.840.10045.3.1.7", "06082a8648ce3d030107"},
        {"2.5.4.3", "0603550403"},
        {"2.5.29.19", "0603551d13"},
        {"1.3.6.1.5.5.7.3.1", "06082b06010505070301"},
        {"1.2.x.840", "06032a8648"},
        {"1.2", "06012a"},
        {"2.175", "0601ff"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.oid);
        EXPECT_EQ(DER::objectIdentifier(QString::fromLatin1(row.oid)).toHex(), QByteArray(row.encoded));
    }
}

TEST(DER, ObjectIdentifierNeedsTwoArcsFittingOneByte)
{
    // Identifiers the first byte cannot express are programming errors.
    for (const char *oid : {"", "1", "x.y", "2.176", "7.0"}) {
        SCOPED_TRACE(oid);
        EXPECT_THROW(DER::objectIdentifier(QString::fromLatin1(oid)), std::invalid_argument);
    }
}

TEST(DER, BitStringAndExtensionValue)
{
    // A bit string leads with its unused-bit count; critical extensions carry BOOLEAN TRUE.
    EXPECT_EQ(DER::bitString(hex("80"), 7).toHex(), "03020780");
    EXPECT_EQ(DER::bitString(QByteArray(), 0).toHex(), "030100");
    EXPECT_EQ(DER::extensionValue(QStringLiteral("2.5.29.19"), true, hex("3000")).toHex(),
              "300c0603551d130101ff04023000");
    EXPECT_EQ(DER::extensionValue(QStringLiteral("2.5.29.19"), false, hex("3000")).toHex(),
              "30090603551d1304023000");
}

TEST(DER, CertificateTime)
{
    // UTCTime (13 characters) through 2049, GeneralizedTime (15) from 2050, always UTC.
    const struct {
        const char *name;
        Instant instant;
        std::uint8_t tag;
        const char *text;
    } rows[] = {
        {"reference instant", 0, DER::Tag::utcTime, "010101000000Z"},
        {"a date in 2046", utc(2046, 5, 17, 8, 30, 5), DER::Tag::utcTime, "460517083005Z"},
        {"last second of 2049", utc(2049, 12, 31, 23, 59, 59), DER::Tag::utcTime, "491231235959Z"},
        {"first second of 2050", utc(2050, 1, 1), DER::Tag::generalizedTime, "20500101000000Z"},
        {"far future", utc(2145, 7, 9, 1, 2, 3), DER::Tag::generalizedTime, "21450709010203Z"},
        {"fractions dropped", utc(2030, 1, 2, 3, 4, 5) + 0.999, DER::Tag::utcTime, "300102030405Z"},
        {"before the reference", utc(1999, 12, 31, 23, 59, 59) + 0.5, DER::Tag::utcTime, "991231235959Z"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray text(row.text);
        EXPECT_EQ(DER::certificateTime(row.instant), DER::tagged(row.tag, text));
    }
}

TEST(DER, CertificateTimeOutsideItsYearsIsRefused)
{
    // Times no certificate field can hold (UTCTime would read 1949 as 2049) are programming errors.
    const struct {
        const char *name;
        Instant instant;
    } rows[] = {
        {"last second of 1949", utc(1949, 12, 31, 23, 59, 59)},
        {"year 10000", utc(10000, 1, 1)},
        {"infinity", std::numeric_limits<double>::infinity()},
        {"not a number", std::numeric_limits<double>::quiet_NaN()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(DER::certificateTime(row.instant), std::invalid_argument);
    }
    EXPECT_EQ(DER::certificateTime(utc(1950, 1, 1)), DER::tagged(DER::Tag::utcTime, "500101000000Z"));
    EXPECT_EQ(DER::certificateTime(utc(9999, 12, 31, 23, 59, 59)),
              DER::tagged(DER::Tag::generalizedTime, "99991231235959Z"));
}
