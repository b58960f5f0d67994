// Routing, bearer authentication before the version gate, and the checks of
// pairing and push bodies, from parsed requests without sockets.
#include "LocalSyncCodec.h"
#include "LocalSyncEndpoints.h"
#include "LocalSyncLimits.h"
#include "LocalSyncFixtures.h"
#include "LocalSyncSecurity.h"
#include "MobileSyncCredentials.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <atomic>

namespace {

using Route = LocalSyncEndpoints::Route;

const QString token = QStringLiteral("dG9rZW4tdG9rZW4tdG9rZW4tdG9rZW4tdG9rZW4tdG8=");
const QByteArray pin(32, '\x5a');

// Builds a parsed head by hand so that routing is tested without the byte parser; header names go
// in lower case, the form the parser stores them in and the form routing looks them up by.
RequestHead head(const QString &method, const QString &path, const QMap<QString, QString> &headers = {})
{
    RequestHead head;
    head.method = method;
    head.path = path;
    head.headers = headers;
    return head;
}

// Carries the right bearer token and a version header that defaults to "3". Rows pass "2" or "03"
// and expect 426, so "03" does not count as version 3.
QMap<QString, QString> authorised(const QString &version = QStringLiteral("3"))
{
    return {{QStringLiteral("authorization"), QStringLiteral("Bearer ") + token},
            {QStringLiteral("x-todo-sync-version"), version}};
}

// Turns the Route variant into one comparable byte string: a response gives its status line, and
// the work variants give a label. Anything that is not a response, pairing or fetch is labelled
// "push", so that label only proves the route was none of the other three.
QByteArray statusOf(const Route &route)
{
    if (const auto *response = std::get_if<LocalSyncResponse>(&route))
        return response->status;
    if (std::holds_alternative<LocalSyncEndpoints::PairDevice>(route))
        return "pairing";
    if (std::holds_alternative<LocalSyncEndpoints::FetchTodos>(route))
        return "fetch";
    return "push";
}

// Encodes through the real codec a push with base revision 4 and one fixture item, so rows differ
// only in protocol version and device ID. PushIsHandedOverDecoded expects the 4 back after
// decoding.
QByteArray pushBody(qint64 protocolVersion, const QString &deviceID)
{
    LocalSyncPushRequest request;
    request.protocolVersion = protocolVersion;
    request.baseRevision = 4;
    request.deviceID = deviceID;
    request.items = {LocalSyncFixtures::item(1, QStringLiteral("a"), 10)};
    return LocalSyncCodec::encode(request);
}

// A push whose item or tombstone carries the given date digits.
QByteArray pushWithDate(const char *key, const QByteArray &digits)
{
    LocalSyncPushRequest request;
    request.protocolVersion = 3;
    request.deviceID = QStringLiteral("phone-1");
    // Created at 7.0, updated at 8.0, and below a tombstone at 9.0. The three instants differ, so
    // each encoded date appears once and the replacement touches only the key asked for.
    TodoItem item = LocalSyncFixtures::item(1, QStringLiteral("a"), 10);
    item.createdAt = 7.0;
    item.updatedAt = 8.0;
    request.items = {item};
    request.tombstones = {{LocalSyncFixtures::item(2, QStringLiteral("b"), 10).id, 9.0, QStringLiteral("phone-1")}};
    const QByteArray body = LocalSyncCodec::encode(request);
    // Each encoded date is wrapped in quotes, the way it appears as a JSON string value in the
    // codec's output.
    const QByteArray seven = '"' + TodoDateCoding::encode(7.0).toLatin1() + '"', eight = '"' + TodoDateCoding::encode(8.0).toLatin1() + '"',
                     nine = '"' + TodoDateCoding::encode(9.0).toLatin1() + '"';
    // Any key other than createdAt or updatedAt selects the tombstone's instant, so "deletedAt"
    // maps to nine.
    const QByteArray &original = qstrcmp(key, "createdAt") == 0 ? seven : qstrcmp(key, "updatedAt") == 0 ? eight : nine;
    // Swaps `"key":"<encoded date>"` for the given digits and leaves the rest of the codec-made
    // body untouched. If the codec wrote the pair differently, nothing would be replaced, which
    // the caller's contains() assertion detects.
    return QByteArray(body).replace(QByteArray("\"") + key + "\":" + original, QByteArray("\"") + key + "\":\"" + digits + '"');
}

class LocalSyncEndpointsTest : public testing::Test
{
protected:
    // Random bytes 0xfb, so the nonce's Base64 has both '+' and '/'.
    std::shared_ptr<MobileSyncCredentials> credentials = std::make_shared<MobileSyncCredentials>(
        token, pin, InstantClock::now, [](std::span<unsigned char> bytes) {
            // Every generated byte is 0xfb and the generator returns 0, so each pairing nonce is
            // the same known bytes. The URL-safe row of the malformed-pairing test depends on
            // those bytes yielding '+' and '/'.
            std::fill(bytes.begin(), bytes.end(), 0xfb);
            return std::int32_t{0};
        });
    // Counts calls of the callback handed to the endpoints. The pairing tests expect 1 after a
    // good pairing and 0 after refusals.
    std::atomic<int> pairedCount = 0;
    // Shares the credentials object, so tests that call replaceToken or beginPairing on it change
    // what route() and pair() decide.
    LocalSyncEndpoints endpoints{credentials, [this](const QString &) { ++pairedCount; }};
};

TEST_F(LocalSyncEndpointsTest, RoutesByMethodAndPath)
{
    // Each row: a request and where it goes (a status, or the work it becomes).
    struct Row {
        const char *name;
        RequestHead head;
        QByteArray body;
        // Either a status line or one of the labels "pairing", "fetch" or "push" from statusOf.
        QByteArray outcome;
    } rows[] = {
        {"pair-info without a window", head("GET", "/pair-info"), {}, "401 Unauthorized"},
        {"POST to pair-info", head("POST", "/pair-info"), {}, "405 Method Not Allowed"},
        {"GET to pair", head("GET", "/pair"), {}, "405 Method Not Allowed"},
        {"pair request", head("POST", "/pair"), "{}", "pairing"},
        {"DELETE to todos", head("DELETE", "/todos", authorised()), {}, "405 Method Not Allowed"},
        {"lower-case method", head("get", "/todos", authorised()), {}, "405 Method Not Allowed"},
        {"unknown path", head("GET", "/todo", authorised()), {}, "404 Not Found"},
        {"root", head("GET", "/"), {}, "404 Not Found"},
        {"path case counts", head("GET", "/TODOS", authorised()), {}, "404 Not Found"},
        {"authorised fetch", head("GET", "/todos", authorised()), {}, "fetch"},
        {"no headers at all", head("GET", "/todos"), {}, "401 Unauthorized"},
        {"wrong token without version",
         head("GET", "/todos", {{"authorization", "Bearer " + token.left(43) + "A"}}), {}, "401 Unauthorized"},
        {"wrong token with version 2",
         head("GET", "/todos", {{"authorization", "Bearer x"}, {"x-todo-sync-version", "2"}}), {}, "401 Unauthorized"},
        {"scheme is case-sensitive",
         head("GET", "/todos", {{"authorization", "bearer " + token}, {"x-todo-sync-version", "3"}}), {},
         "401 Unauthorized"},
        {"token with trailing text", head("GET", "/todos", {{"authorization", "Bearer " + token + " x"}}), {},
         "401 Unauthorized"},
        {"right token, no version", head("GET", "/todos", {{"authorization", "Bearer " + token}}), {},
         "426 Upgrade Required"},
        {"right token, version 2", head("GET", "/todos", authorised("2")), {}, "426 Upgrade Required"},
        {"right token, version 03", head("GET", "/todos", authorised("03")), {}, "426 Upgrade Required"},
        {"push", head("POST", "/todos", authorised()), pushBody(3, "phone-1"), "push"},
        {"push with wrong token and bad body", head("POST", "/todos", {{"authorization", "Bearer y"}}), "", "401 Unauthorized"},
        {"push without body", head("POST", "/todos", authorised()), {}, "400 Bad Request"},
        {"push not JSON", head("POST", "/todos", authorised()), "{", "400 Bad Request"},
        {"push missing keys", head("POST", "/todos", authorised()), "{\"protocolVersion\":3}", "400 Bad Request"},
        {"push of version 2", head("POST", "/todos", authorised()), pushBody(2, "phone-1"), "426 Upgrade Required"},
        {"push with empty device", head("POST", "/todos", authorised()), pushBody(3, ""), "400 Bad Request"},
        {"push with long device", head("POST", "/todos", authorised()), pushBody(3, QString(129, u'p')),
         "400 Bad Request"},
    };
    // The rows fix the order of checks. Method is checked per path before the token, so DELETE
    // with a good token is 405. Paths match exactly and case-sensitively. The token is checked
    // before the version, so a wrong token with version 2 is 401, not 426. The body is checked
    // last: undecodable is 400, body version 2 is 426, and an empty or 129-character device ID is
    // 400.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh call on the same fixture endpoints; no row opens a pairing window,
        // so pair-info stays 401.
        EXPECT_EQ(statusOf(endpoints.route(row.head, row.body)), row.outcome);
    }
}

TEST_F(LocalSyncEndpointsTest, APushWithAnInstantThatIsNoDateIsABadRequest)
{
    // Once accepted, a NaN date made every later sync fail for good.
    for (const char *key : {"createdAt", "updatedAt", "deletedAt"}) {
        // Each string is substituted for one encoded date in turn; both must make the whole push a
        // 400, whichever of the three keys carries it.
        for (const QByteArray &digits : {QByteArray("9221120237041090560"), QByteArray("18446744073709551615")}) {
            SCOPED_TRACE(std::string(key) + " " + digits.toStdString());
            const QByteArray body = pushWithDate(key, digits);
            // Guards the substitution itself, so a 400 below cannot come from a body that was left
            // unchanged.
            ASSERT_TRUE(body.contains(digits)) << body.toStdString();
            EXPECT_EQ(statusOf(endpoints.route(head("POST", "/todos", authorised()), body)), "400 Bad Request");
        }
        // The same substitution with digits the server accepts yields a push, so the 400s above
        // come from the value and not from the shape of the replaced text.
        EXPECT_EQ(statusOf(endpoints.route(head("POST", "/todos", authorised()), pushWithDate(key, "4621819117588971520"))), "push")
            << key << " with a real date";
    }
}

TEST_F(LocalSyncEndpointsTest, APushWithATodoWithoutATitleIsABadRequest)
{
    // Each row: a title as a phone sends it. White space alone is no title,
    // as nowhere else a todo is made; padding around one is trimmed.
    const struct {
        const char *name;
        QByteArray title;
        QByteArray outcome;
    } rows[] = {
        {"empty", "", "400 Bad Request"},
        {"spaces", "   ", "400 Bad Request"},
        {"line breaks and a tab", "\\n\\t\\r", "400 Bad Request"},
        {"ideographic space", "\\u3000", "400 Bad Request"},
        {"a word with padding", "  a  ", "push"},
    };
    const QByteArray body = pushBody(3, QStringLiteral("phone-1"));
    // The title replacement below depends on the codec writing exactly `"title":"a"`; without this
    // assertion every row would silently test the unchanged title.
    ASSERT_TRUE(body.contains("\"title\":\"a\""));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray titled = QByteArray(body).replace("\"title\":\"a\"", "\"title\":\"" + row.title + '"');
        EXPECT_EQ(statusOf(endpoints.route(head("POST", "/todos", authorised()), titled)), row.outcome);
    }
}

TEST_F(LocalSyncEndpointsTest, OnlyASyncRequestWithTheTokenMayBringAWholeList)
{
    // Each row: a head and what it may bring before its body is read.
    const struct {
        const char *name;
        RequestHead head;
        bool authenticated;
        // The body limit the reader is given for this head, before any body byte is read.
        qint64 maximumBodyBytes;
    } rows[] = {
        {"push with the token", head("POST", "/todos", authorised()), true, LocalSyncLimits::maximumPushBodyBytes},
        {"fetch with the token", head("GET", "/todos", authorised()), true, LocalSyncLimits::maximumPushBodyBytes},
        {"push with a wrong token", head("POST", "/todos", {{"authorization", "Bearer nope"}}), false,
         LocalSyncLimits::maximumRequestBodyBytes},
        {"push without the version", head("POST", "/todos", {{"authorization", "Bearer " + token}}), false,
         LocalSyncLimits::maximumRequestBodyBytes},
        {"pairing", head("POST", "/pair"), false, LocalSyncLimits::maximumPairingBodyBytes},
        {"another path with the token", head("POST", "/elsewhere", authorised()), false,
         LocalSyncLimits::maximumRequestBodyBytes},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const LocalSyncEndpoints::Admission admission = endpoints.admission(row.head);
        EXPECT_EQ(admission.authenticated, row.authenticated);
        EXPECT_EQ(admission.maximumBodyBytes, row.maximumBodyBytes);
    }
}

TEST_F(LocalSyncEndpointsTest, TokenRemovedRefusesEveryone)
{
    // After delete-all there is no token: even an empty bearer is refused.
    credentials->replaceToken(std::nullopt);
    EXPECT_EQ(statusOf(endpoints.route(head("GET", "/todos", {{"authorization", "Bearer "}}), {})),
              "401 Unauthorized");
    // The token that worked before removal is now refused as well.
    EXPECT_EQ(statusOf(endpoints.route(head("GET", "/todos", authorised()), {})), "401 Unauthorized");
}

TEST_F(LocalSyncEndpointsTest, PushIsHandedOverDecoded)
{
    // A valid push comes out as the decoded request for the main thread.
    const Route route = endpoints.route(head("POST", "/todos", authorised()), pushBody(3, "phone-1"));
    // A valid push becomes the PushTodos alternative, not a response, and carries the decoded
    // request.
    const auto *push = std::get_if<LocalSyncEndpoints::PushTodos>(&route);
    ASSERT_TRUE(push);
    EXPECT_EQ(push->request.baseRevision, 4u);
    EXPECT_EQ(push->request.deviceID, QStringLiteral("phone-1"));
    // The one fixture item comes through intact, compared as its fixture summary.
    EXPECT_EQ(LocalSyncFixtures::summary(push->request.items), std::vector<std::string>{"1:a"});
}

TEST_F(LocalSyncEndpointsTest, PairInfoOffersTheOpenWindowsNonce)
{
    // With a window open, pair-info answers the nonce, version and iterations.
    ASSERT_TRUE(credentials->beginPairing());
    const Route route = endpoints.route(head("GET", "/pair-info"), {});
    const auto *response = std::get_if<LocalSyncResponse>(&route);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, "200 OK");
    EXPECT_EQ(response->contentType, "application/json");
    const QJsonObject object = QJsonDocument::fromJson(response->body).object();
    // The nonce is sent as Base64 and must decode to the very bytes the credentials hold for the
    // open window.
    EXPECT_EQ(QByteArray::fromBase64(object.value("nonce").toString().toLatin1()), credentials->currentPairingNonce());
    EXPECT_EQ(object.value("protocolVersion").toInt(), 3);
    EXPECT_EQ(object.value("kdfIterations").toInt(), 600000);
    // Exactly three keys, so nothing beyond nonce, version and iteration count leaks into
    // pair-info.
    EXPECT_EQ(object.size(), 3);
}

TEST_F(LocalSyncEndpointsTest, ANameThatStartsWithAByteOrderMarkPairsOverTheWholeName)
{
    // U+FEFF is no white space, so such a name is already normalised; the
    // proofs on both sides are over it, mark included.
    const std::optional<MobileSyncPairingCode> code = credentials->beginPairing();
    ASSERT_TRUE(code);
    const QByteArray nonce = *credentials->currentPairingNonce();
    // Derives the key as a phone would, from the shown code, the window's nonce and the same pin
    // the credentials were built with.
    const QByteArray key = *LocalSyncSecurity::derivePairingKey(code->value, nonce, pin);
    const QString name = QStringLiteral("\uFEFFPhone");
    // Normalisation leaves the name unchanged, so both proofs below must cover the byte order mark
    // too.
    ASSERT_EQ(LocalSyncSecurity::normalizedDeviceName(name), name);
    const QByteArray proof = LocalSyncSecurity::clientProof(key, nonce, pin, name);
    // The body is assembled by hand, so the name's UTF-8 bytes, mark included, reach the server as
    // they are.
    const QByteArray body = "{\"nonce\":\"" + nonce.toBase64() + "\",\"deviceName\":\"" + name.toUtf8()
                            + "\",\"clientProof\":\"" + proof.toBase64() + "\"}";

    const LocalSyncResponse response = endpoints.pair({body});
    ASSERT_EQ(response.status, "200 OK");
    const QJsonObject object = QJsonDocument::fromJson(response.body).object();
    // The server proof covers the client proof and the token as well as key, nonce, pin and name,
    // so it can only match if the server accepted this exact name.
    EXPECT_EQ(QByteArray::fromBase64(object.value("serverProof").toString().toLatin1()),
              LocalSyncSecurity::serverProof(key, nonce, pin, name, proof, token));
    // A successful pairing adds nothing to the failed-attempt count.
    EXPECT_EQ(credentials->failedPairingAttempts(), 0);
    EXPECT_EQ(pairedCount.load(), 1);
}

TEST_F(LocalSyncEndpointsTest, MalformedPairingRequestsAreRefusedWithoutCounting)
{
    // Requests that fail before the proof check are 401 and leave the count at zero.
    ASSERT_TRUE(credentials->beginPairing());
    // The open window's real nonce, so only the field under test makes a row invalid.
    const QString nonce = QString::fromLatin1(credentials->currentPairingNonce()->toBase64());
    // A 32-byte proof of the right size that would not verify; each row must fail before the proof
    // is checked, which is why the failure count stays at zero.
    const QString proof = QString::fromLatin1(QByteArray(32, '\x01').toBase64());
    // Builds a well-formed pairing object from three values, so each row spoils just one field.
    const auto body = [](const QJsonValue &nonce, const QJsonValue &name, const QJsonValue &proof) {
        return QJsonDocument(QJsonObject{{"nonce", nonce}, {"deviceName", name}, {"clientProof", proof}}).toJson();
    };
    struct Row {
        const char *name;
        QByteArray body;
    } rows[] = {
        {"empty body", {}},
        {"not JSON", "nonce"},
        {"an array", "[]"},
        {"missing clientProof", QJsonDocument(QJsonObject{{"nonce", nonce}, {"deviceName", "P"}}).toJson()},
        {"number as name", body(nonce, 7, proof)},
        {"trailing space in name", body(nonce, "Phone ", proof)},
        {"leading newline in name", body(nonce, "\nPhone", proof)},
        {"empty name", body(nonce, "", proof)},
        {"81-character name", body(nonce, QString(81, u'n'), proof)},
        {"short nonce", body(QString::fromLatin1(QByteArray(31, 'a').toBase64()), "Phone", proof)},
        {"unpadded nonce", body(nonce.chopped(1), "Phone", proof)},
        {"nonce with a line break", body(nonce.left(10) + "\n" + nonce.mid(10), "Phone", proof)},
        {"URL-safe alphabet", body(QString(nonce).replace('+', '-').replace('/', '_'), "Phone", proof)},
        {"33-byte proof", body(nonce, "Phone", QString::fromLatin1(QByteArray(33, 'a').toBase64()))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const LocalSyncResponse response = endpoints.pair({row.body});
        // A refusal has no body and does not touch the failed-attempt count, whatever was wrong
        // with the request.
        EXPECT_EQ(response.status, "401 Unauthorized");
        EXPECT_TRUE(response.body.isEmpty());
        EXPECT_EQ(credentials->failedPairingAttempts(), 0);
    }
    EXPECT_EQ(pairedCount.load(), 0);
}

} // namespace
