/*
 * Checks the DNS-SD advertisement of the sync service, and each test skips unless
 * ZEDAZUR_PRIVATE_NETWORK is "1". With no daemon reachable, an advertiser built and destroyed must
 * never report itself advertised and must leave exactly one diagnostic line. With a daemon, the
 * test polls until the advertiser reports success, then resolves the service type with
 * avahi-browse and checks the type, the port and the three TXT entries.
 */
#include "LocalSyncServiceAdvertiser.h"

#include "DiagnosticLines.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Multicast must never reach a real network: these tests run only inside the
// private network namespace that run-in-private-network.sh sets up.
bool inPrivateNetwork()
{
    // Only the exact value "1" counts; an unset or different value skips every test.
    return qEnvironmentVariable("ZEDAZUR_PRIVATE_NETWORK") == QStringLiteral("1");
}

// A 64-character value sent as the id TXT entry and expected back verbatim in the resolved record.
const QByteArray pin = QByteArray("0123456789abcdef").repeated(4);

TEST(LocalSyncServiceAdvertiserTest, WithoutADaemonSaysSoOnceAndAdvertisesNothing)
{
    if (!inPrivateNetwork())
        GTEST_SKIP() << "runs inside run-in-private-network.sh";
    DiagnosticLines diagnostics;
    {
        // The inner scope destroys the advertiser before the lines are read, so anything its
        // destructor reports is counted too.
        LocalSyncServiceAdvertiser advertiser(4567, pin, diagnostics.sink());
        EXPECT_FALSE(advertiser.isAdvertised());
    }
    const QStringList lines = diagnostics.lines();
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("LocalSyncServer: DNS-SD"))) << lines[0].toStdString();
}

TEST(LocalSyncServiceAdvertiserTest, WithADaemonTheServiceCarriesItsTXTRecord)
{
    if (!inPrivateNetwork())
        GTEST_SKIP() << "runs inside run-in-private-network.sh";
    LocalSyncServiceAdvertiser advertiser(45678, pin);
    // The advertiser is polled every 50 ms for up to 10 s, about 200 checks, before the test gives
    // up.
    const QDeadlineTimer deadline(10'000);
    while (!advertiser.isAdvertised() && !deadline.hasExpired())
        QThread::msleep(50);
    ASSERT_TRUE(advertiser.isAdvertised());

    QProcess browse;
    // The -r, -t and -p flags make avahi-browse resolve each service, exit once listed, and print
    // semicolon-separated lines.
    browse.start(QStringLiteral("avahi-browse"), {QStringLiteral("-rtp"), QString::fromLatin1(LocalSyncServiceAdvertiser::serviceType)});
    ASSERT_TRUE(browse.waitForFinished(15'000));
    const QString output = QString::fromUtf8(browse.readAllStandardOutput());
    // Only resolved entries, whose lines start with "=", carry the port and TXT fields.
    const QStringList resolved = output.split(u'\n').filter(QRegularExpression(QStringLiteral("^=")));
    ASSERT_FALSE(resolved.isEmpty()) << output.toStdString();
    const QStringList fields = resolved.first().split(u';');
    // At least 10 fields are needed because field 4 is the service type, field 8 the port and
    // field 9 the TXT list.
    ASSERT_GE(fields.size(), 10) << resolved.first().toStdString();
    EXPECT_EQ(fields[4], QString::fromLatin1(LocalSyncServiceAdvertiser::serviceType));
    EXPECT_EQ(fields[8], QStringLiteral("45678"));
    const QString txt = fields[9];
    EXPECT_TRUE(txt.contains(QStringLiteral("\"tls=1\""))) << txt.toStdString();
    EXPECT_TRUE(txt.contains(QStringLiteral("\"v=3\""))) << txt.toStdString();
    EXPECT_TRUE(txt.contains(QStringLiteral("\"id=%1\"").arg(QString::fromLatin1(pin)))) << txt.toStdString();
    // Each entry is printed in its own pair of quotes, so six quote marks mean exactly three
    // entries.
    EXPECT_EQ(txt.count(u'"'), 6) << "exactly three entries";
}

} // namespace
