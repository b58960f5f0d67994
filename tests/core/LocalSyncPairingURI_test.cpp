// The pairing QR code's text: what is written is read back, and anything
// incomplete, of another version or malformed is refused with a reason.
#include "LocalSyncPairingURI.h"

#include <gtest/gtest.h>

namespace {

// 64 hex digits for the 32-byte pin; lower case matches what text() writes, and the upper-case
// form is refused below.
const QString pinHex = QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");

// One IPv4 and one IPv6 host, so text() must repeat host in list order.
LocalSyncPairingURI sample()
{
    return LocalSyncPairingURI{
        .hosts = {QStringLiteral("192.168.0.12"), QStringLiteral("fd00::12")},
        .port = 4567,
        .certificatePin = QByteArray::fromHex(pinHex.toLatin1()),
        .code = QStringLiteral("0123456789"),
    };
}

TEST(LocalSyncPairingURITest, WrittenFormReadsBack)
{
    // Encoding then parsing gives the same fields; the text has the documented form.
    const LocalSyncPairingURI uri = sample();
    // The host entries come first in order, then port, the pin as lower-case hex and the code.
    EXPECT_EQ(uri.text(), QStringLiteral("zedazur-pair:1?host=192.168.0.12&host=fd00::12&port=4567&pin=") + pinHex +
                              QStringLiteral("&code=0123456789"));
    EXPECT_EQ(LocalSyncPairingURI::parse(uri.text()), uri);
    // parse tolerates surrounding spaces and a trailing newline.
    EXPECT_EQ(LocalSyncPairingURI::parse(QStringLiteral("  ") + uri.text() + QStringLiteral("\n")), uri);
    // The prefix check ignores case and version, as the upper-case version 2 text shows; a bare
    // address is not matched.
    EXPECT_TRUE(LocalSyncPairingURI::looksLikePairingURI(QStringLiteral("ZEDAZUR-PAIR:2")));
    EXPECT_FALSE(LocalSyncPairingURI::looksLikePairingURI(QStringLiteral("127.0.0.1:4567")));
}

TEST(LocalSyncPairingURITest, UnknownParametersAreSkippedAndAddressesMayBePercentEncoded)
{
    // Version 1 may gain optional parameters; a reader skips them.
    const QString text = QStringLiteral("zedazur-pair:1?name=%EC%BB%B4&host=fd00%3A%3A12&port=4567&pin=") + pinHex +
                         QStringLiteral("&code=0123456789");
    // The unknown name parameter is skipped, and the percent-encoded colons decode to the IPv6
    // address.
    const LocalSyncPairingURI uri = LocalSyncPairingURI::parse(text);
    EXPECT_EQ(uri.hosts, QStringList{QStringLiteral("fd00::12")});
}

TEST(LocalSyncPairingURITest, IncompleteOrMalformedTextsAreRefusedWithAReason)
{
    const QString full = sample().text();
    // Shared port, pin and code parameters; it starts with '&', so mid(1) drops it where tail
    // follows '?' directly.
    const QString tail = QStringLiteral("&port=4567&pin=") + pinHex + QStringLiteral("&code=0123456789");
    const struct {
        QString text;
        const char *reason; // a part of the message
    } cases[] = {
        {QString(), "zedazur-pair:"},
        {QStringLiteral("https://example.invalid/pair"), "zedazur-pair:"},
        {QStringLiteral("zedazur-pair:"), "버전"},
        {QStringLiteral("zedazur-pair:2?host=10.0.0.1") + tail, "다른 형식 버전(2)"},
        {QStringLiteral("zedazur-pair:1"), "연결 정보"},
        {full.left(full.indexOf(QStringLiteral("&code"))), "code"},
        {full.left(full.size() - 1), "code"},
        {full.left(full.indexOf(QStringLiteral("&port"))), "port"},
        {QStringLiteral("zedazur-pair:1?") + tail.mid(1), "host"},
        {QStringLiteral("zedazur-pair:1?host=phone.example") + tail, "IP"},
        {QStringLiteral("zedazur-pair:1?host=127.0.0.1%00evil") + tail, "IP"},
        {QStringLiteral("zedazur-pair:1?host=fd00::12%00") + tail, "IP"},
        {QStringLiteral("zedazur-pair:1?host=10.0.0.1&port=0&pin=") + pinHex + QStringLiteral("&code=0123456789"), "port"},
        {QStringLiteral("zedazur-pair:1?host=10.0.0.1&port=70000&pin=") + pinHex + QStringLiteral("&code=0123456789"), "port"},
        {QStringLiteral("zedazur-pair:1?host=10.0.0.1&port=4567&pin=") + pinHex.toUpper() + QStringLiteral("&code=0123456789"), "pin"},
        {QStringLiteral("zedazur-pair:1?host=10.0.0.1&port=4567&pin=") + pinHex.left(62) + QStringLiteral("&code=0123456789"), "pin"},
        {QStringLiteral("zedazur-pair:1?host=10.0.0.1&port=4567&pin=") + pinHex + QStringLiteral("&code=012345678"), "code"},
        {QStringLiteral("zedazur-pair:1?host=10.0.0.1&port=4567&pin=") + pinHex + QStringLiteral("&code=０１２３４５６７８９"), "code"},
        {QStringLiteral("zedazur-pair:1?host=10.0.0.1") + tail + QStringLiteral("&port=4568"), "두 번"},
        {QStringLiteral("zedazur-pair:1?host=10.0.0.1&") + tail.mid(1) + QStringLiteral("&garbage"), "이름=값"},
        {QStringLiteral("zedazur-pair:1?") + QStringLiteral("host=10.0.0.1&").repeated(9) + tail.mid(1), "8개"},
    };
    // Each text must throw ParseError with the row's fragment in its message; any accepted text
    // fails the case.
    for (const auto &testCase : cases) {
        try {
            LocalSyncPairingURI::parse(testCase.text);
            ADD_FAILURE() << "accepted: " << testCase.text.toStdString();
        } catch (const LocalSyncPairingURI::ParseError &error) {
            // Matching a fragment pins which check fired, such as "port" for port 0 or 70000,
            // without fixing the whole wording.
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QString::fromUtf8(testCase.reason)))
                << testCase.text.toStdString() << " → " << error.what();
        }
    }
}

} // namespace
