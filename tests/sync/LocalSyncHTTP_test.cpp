// The sync server's HTTP layer from plain bytes: head parsing, the receive
// state machine with its limits, and the exact bytes of responses.
#include "LocalSyncCodec.h"
#include "LocalSyncDocument.h"
#include "LocalSyncFixtures.h"
#include "LocalSyncLimits.h"
#include "LocalSyncRequestReader.h"
#include "LocalSyncResponse.h"
#include "RequestHead.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Kind = LocalSyncRequestReader::Outcome::Kind;

TEST(RequestHeadTest, ParsesRequestLinesAndHeaders)
{
    // Each row: a raw head (without the blank line) and what it parses to.
    struct Row {
        const char *name;
        QByteArray head;
        bool parses;
        QString method;
        QString path;
        // The value after parsing; it is 0 when the header is absent, not digits, has inner spaces
        // or exceeds 64 bits.
        qint64 contentLength;
    } rows[] = {
        {"plain GET", "GET /todos HTTP/1.1\r\nHost: x", true, "GET", "/todos", 0},
        {"query removed", "GET /todos?since=3&x=%20 HTTP/1.1", true, "GET", "/todos", 0},
        {"only a query mark", "GET /todos? HTTP/1.1", true, "GET", "/todos", 0},
        {"version not checked", "GET /pair-info", true, "GET", "/pair-info", 0},
        {"version garbage ignored", "POST /pair HTTP/9.9 extra words", true, "POST", "/pair", 0},
        {"repeated spaces", "GET   /todos    HTTP/1.1", true, "GET", "/todos", 0},
        {"method kept as sent", "get /todos HTTP/1.1", true, "get", "/todos", 0},
        {"one piece", "GET", false, "", "", 0},
        {"empty", "", false, "", "", 0},
        {"tab is not a separator", "GET\t/todos", false, "", "", 0},
        {"invalid UTF-8", "GET /todos\xff HTTP/1.1", false, "", "", 0},
        {"UTF-8 target", "GET /caf\xc3\xa9 HTTP/1.1", true, "GET", QString::fromUtf8("/caf\xc3\xa9"), 0},
        {"content length", "POST /todos HTTP/1.1\r\nContent-Length: 10", true, "POST", "/todos", 10},
        {"upper-case name", "POST /todos HTTP/1.1\r\nCONTENT-LENGTH: 7", true, "POST", "/todos", 7},
        {"spaces and tabs trimmed", "POST /todos HTTP/1.1\r\n \tcontent-length\t : \t42 \t", true, "POST", "/todos", 42},
        {"plus sign", "POST /todos HTTP/1.1\r\nContent-Length: +5", true, "POST", "/todos", 5},
        {"negative", "POST /todos HTTP/1.1\r\nContent-Length: -1", true, "POST", "/todos", -1},
        {"not a number", "POST /todos HTTP/1.1\r\nContent-Length: ten", true, "POST", "/todos", 0},
        {"exponent", "POST /todos HTTP/1.1\r\nContent-Length: 1e3", true, "POST", "/todos", 0},
        {"inner space", "POST /todos HTTP/1.1\r\nContent-Length: 1 0", true, "POST", "/todos", 0},
        {"sign alone", "POST /todos HTTP/1.1\r\nContent-Length: -", true, "POST", "/todos", 0},
        {"empty value", "POST /todos HTTP/1.1\r\nContent-Length:", true, "POST", "/todos", 0},
        {"beyond 64 bits", "POST /todos HTTP/1.1\r\nContent-Length: 9223372036854775808", true, "POST", "/todos", 0},
        {"largest 64-bit", "POST /todos HTTP/1.1\r\nContent-Length: 9223372036854775807", true, "POST", "/todos",
         9223372036854775807},
        {"Arabic-Indic digits", "POST /todos HTTP/1.1\r\nContent-Length: \xd9\xa1", true, "POST", "/todos", 0},
        {"first duplicate wins", "POST /todos HTTP/1.1\r\nContent-Length: 3\r\ncontent-length: 9", true, "POST",
         "/todos", 3},
        {"lines without colon ignored", "POST /todos HTTP/1.1\r\ngarbage\r\n\r\nContent-Length: 4", true, "POST",
         "/todos", 4},
    };
    // Only ASCII space separates request-line parts, the query is dropped, and the HTTP version is
    // not checked. Content-Length accepts a leading plus and keeps a negative value for the reader
    // to reject. Header lines without a colon, even blank ones, are skipped, and the first of
    // duplicate names wins.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<RequestHead> head = parseRequestHead(row.head);
        ASSERT_EQ(head.has_value(), row.parses);
        // A head that fails to parse has no fields to compare.
        if (!head)
            continue;
        EXPECT_EQ(head->method, row.method);
        EXPECT_EQ(head->path, row.path);
        EXPECT_EQ(head->contentLength, row.contentLength);
    }
}

TEST(RequestHeadTest, HeaderNamesLowerCasedAndFirstDuplicateKept)
{
    // Two Authorization headers with different case: the first one counts.
    const std::optional<RequestHead> head = parseRequestHead(
        "GET /todos HTTP/1.1\r\nAUTHORIZATION: Bearer first\r\nauthorization: Bearer second\r\nX-Value: a:b:c ");
    ASSERT_TRUE(head);
    // Names are stored lower-cased and the first of two case variants is kept.
    EXPECT_EQ(head->header(QStringLiteral("authorization")), QStringLiteral("Bearer first"));
    // The name ends at the first colon and the value is trimmed, so "a:b:c " keeps its inner
    // colons.
    EXPECT_EQ(head->header(QStringLiteral("x-value")), QStringLiteral("a:b:c"));
    // Lookup does not fold case, so callers must ask with the lower-case name.
    EXPECT_FALSE(head->header(QStringLiteral("X-Value")).has_value());
}

// Feeds chunks one after another; the last chunk may complete the peer.
struct Feed {
    std::vector<QByteArray> chunks;
    // When true, only the final receive() is told that the peer has finished sending.
    bool peerCompletesWithLast = false;
};

// A fresh reader per feed. It stops at the first outcome other than needMore, so the vector's size
// is the number of receive() calls made until the outcome.
std::vector<LocalSyncRequestReader::Outcome> fed(const Feed &feed)
{
    LocalSyncRequestReader reader;
    std::vector<LocalSyncRequestReader::Outcome> outcomes;
    for (size_t i = 0; i < feed.chunks.size(); ++i) {
        const bool last = i + 1 == feed.chunks.size();
        outcomes.push_back(reader.receive(feed.chunks[i], last && feed.peerCompletesWithLast));
        if (outcomes.back().kind != Kind::needMore)
            break;
    }
    return outcomes;
}

QByteArray headWith(const QByteArray &requestLine, const QByteArray &headers = {})
{
    // Adds a Host header and the blank line; each extra header passed in must end in "\r\n".
    return requestLine + "\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

TEST(LocalSyncRequestReaderTest, AssemblesRequestsAndEnforcesLimits)
{
    // Each row: chunks as they arrive and the final outcome after them.
    const QByteArray padPrefix = "GET /todos HTTP/1.1\r\nX-Pad: ";
    // Exactly 16384 bytes of head with no blank line yet.
    const QByteArray unterminated16384 = padPrefix + QByteArray(16384 - padPrefix.size(), 'a');
    // Heads of exactly 16384 and 16385 bytes, their blank line included.
    const QByteArray head16384 = padPrefix + QByteArray(16384 - padPrefix.size() - 4, 'a') + "\r\n\r\n";
    const QByteArray head16385 = padPrefix + QByteArray(16384 - padPrefix.size() - 3, 'a') + "\r\n\r\n";
    struct Row {
        const char *name;
        Feed feed;
        Kind kind;
        const char *status;
        QByteArray body;
        // Compared with the size of fed()'s result, so the outcome must arrive on exactly this
        // call.
        size_t calls; // receive() calls made until the outcome
    } rows[] = {
        {"whole request at once", {{headWith("GET /todos HTTP/1.1")}}, Kind::request, nullptr, "", 1},
        {"head in three segments", {{"GET /to", "dos HTTP/1.1\r\nHost: x\r", "\n\r\n"}}, Kind::request, nullptr, "", 3},
        {"terminator split over segments", {{"GET /todos HTTP/1.1\r\n\r", "\n"}}, Kind::request, nullptr, "", 2},
        {"body in pieces of 4 and 6",
         {{headWith("POST /todos HTTP/1.1", "Content-Length: 10\r\n"), "0123", "456789"}}, Kind::request, nullptr,
         "0123456789", 3},
        {"body with the head", {{headWith("POST /todos HTTP/1.1", "Content-Length: 3\r\n") + "abc"}}, Kind::request,
         nullptr, "abc", 1},
        {"extra bytes ignored", {{headWith("POST /todos HTTP/1.1", "Content-Length: 3\r\n") + "abcdef"}},
         Kind::request, nullptr, "abc", 1},
        {"non-numeric length is an empty body",
         {{headWith("POST /todos HTTP/1.1", "Content-Length: lots\r\n") + "abc"}}, Kind::request, nullptr, "", 1},
        {"16384 bytes without end waits", {{unterminated16384}}, Kind::needMore, nullptr, "", 1},
        {"16385 bytes without end is 431", {{unterminated16384, "a"}}, Kind::reject,
         LocalSyncResponse::headerFieldsTooLarge, "", 2},
        {"head of 16384 bytes with its blank line", {{head16384}}, Kind::request, nullptr, "", 1},
        {"head of 16385 bytes with its blank line is 431", {{head16385}}, Kind::reject,
         LocalSyncResponse::headerFieldsTooLarge, "", 1},
        {"blank line arriving after 16384 bytes is 431", {{unterminated16384, "\r\n\r\n"}}, Kind::reject,
         LocalSyncResponse::headerFieldsTooLarge, "", 2},
        {"undecodable head is 400", {{"GET /todos\xfe HTTP/1.1\r\n\r\n"}}, Kind::reject, LocalSyncResponse::badRequest,
         "", 1},
        {"one-word request line is 400", {{"GET\r\n\r\n"}}, Kind::reject, LocalSyncResponse::badRequest, "", 1},
        {"origin is 403 even for pair-info", {{headWith("GET /pair-info HTTP/1.1", "Origin: https://a.example\r\n")}},
         Kind::reject, LocalSyncResponse::forbidden, "", 1},
        {"empty origin is 403", {{headWith("GET /nowhere HTTP/1.1", "oRiGiN:\r\n")}}, Kind::reject,
         LocalSyncResponse::forbidden, "", 1},
        {"origin checked before size", {{headWith("POST /pair HTTP/1.1", "Origin: x\r\nContent-Length: 9999\r\n")}},
         Kind::reject, LocalSyncResponse::forbidden, "", 1},
        {"negative length is 400", {{headWith("POST /todos HTTP/1.1", "Content-Length: -1\r\n")}}, Kind::reject,
         LocalSyncResponse::badRequest, "", 1},
        {"most negative length is 400",
         {{headWith("POST /todos HTTP/1.1", "Content-Length: -9223372036854775808\r\n")}}, Kind::reject,
         LocalSyncResponse::badRequest, "", 1},
        {"64 KiB without the token waits for the body",
         {{headWith("POST /todos HTTP/1.1", "Content-Length: 65536\r\n")}}, Kind::needMore, nullptr, "", 1},
        {"64 KiB + 1 without the token is 413", {{headWith("POST /todos HTTP/1.1", "Content-Length: 65537\r\n")}},
         Kind::reject, LocalSyncResponse::payloadTooLarge, "", 1},
        {"pair with 4096 waits for the body", {{headWith("POST /pair HTTP/1.1", "Content-Length: 4096\r\n")}},
         Kind::needMore, nullptr, "", 1},
        {"pair with 4097 is 413", {{headWith("POST /pair HTTP/1.1", "Content-Length: 4097\r\n")}}, Kind::reject,
         LocalSyncResponse::payloadTooLarge, "", 1},
        {"pair limit uses the path without query",
         {{headWith("POST /pair?x=1 HTTP/1.1", "Content-Length: 4097\r\n")}}, Kind::reject,
         LocalSyncResponse::payloadTooLarge, "", 1},
        {"todos may exceed 4096", {{headWith("POST /todos HTTP/1.1", "Content-Length: 4097\r\n")}}, Kind::needMore,
         nullptr, "", 1},
        {"peer closes inside the head", {{"GET /todos HTTP/1.1\r\n"}, true}, Kind::cancel, nullptr, "", 1},
        {"peer closes with nothing sent", {{""}, true}, Kind::cancel, nullptr, "", 1},
        {"peer closes inside the body", {{headWith("POST /todos HTTP/1.1", "Content-Length: 10\r\n"), "0123"}, true},
         Kind::reject, LocalSyncResponse::badRequest, "", 2},
        {"peer closes right after the head", {{headWith("POST /todos HTTP/1.1", "Content-Length: 1\r\n")}, true},
         Kind::reject, LocalSyncResponse::badRequest, "", 1},
        {"peer closes after a complete request", {{headWith("GET /todos HTTP/1.1")}, true}, Kind::request, nullptr, "",
         1},
    };
    // The rows fix the limits and checks. A head may be 16384 bytes counting its blank line. Any
    // Origin header, even an empty one, is 403, checked before size. A negative length is 400.
    // Without the token a body may be 65536 bytes, and /pair 4096, judged on the path without its
    // query. A close inside the head cancels, one inside a declared body is 400, and bytes past
    // Content-Length are dropped.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<LocalSyncRequestReader::Outcome> outcomes = fed(row.feed);
        ASSERT_EQ(outcomes.size(), row.calls);
        const LocalSyncRequestReader::Outcome &last = outcomes.back();
        EXPECT_EQ(last.kind, row.kind);
        // Status is compared only for rows that expect a reject.
        if (row.status) {
            EXPECT_STREQ(last.status, row.status);
        }
        // The body is only meaningful on a completed request.
        if (row.kind == Kind::request) {
            EXPECT_EQ(last.body, row.body);
        }
        for (size_t i = 0; i + 1 < outcomes.size(); ++i)
            EXPECT_EQ(outcomes[i].kind, Kind::needMore) << "call " << i;
    }
}

TEST(LocalSyncRequestReaderTest, BodyLimitComesFromTheHead)
{
    // The limit the head is given decides: a whole list for a request with the
    // token, the small limit for the same head without it.
    const QByteArray head = headWith("POST /todos HTTP/1.1", "Content-Length: 60000000\r\n");
    // The reader asks this function for the limit once it has the head; here it always answers the
    // push limit, so the large body is awaited.
    LocalSyncRequestReader withToken([](const RequestHead &) { return LocalSyncLimits::maximumPushBodyBytes; });
    EXPECT_EQ(withToken.receive(head, false).kind, Kind::needMore);
    // A default reader applies its own smaller limit and rejects at the head, before any body
    // arrives.
    LocalSyncRequestReader withoutToken;
    const LocalSyncRequestReader::Outcome refused = withoutToken.receive(head, false);
    EXPECT_EQ(refused.kind, Kind::reject);
    EXPECT_STREQ(refused.status, LocalSyncResponse::payloadTooLarge);
    EXPECT_EQ(refused.unreadBodyBytes, 60000000) << "what the client may still be sending";
}

TEST(LocalSyncRequestReaderTest, BodyGrowingPastItsLimitIsRefused)
{
    // A body declared at the limit whose bytes arrive past it: 413, not a request.
    LocalSyncRequestReader reader([](const RequestHead &) { return 2097152; });
    ASSERT_EQ(reader.receive(headWith("POST /todos HTTP/1.1", "Content-Length: 2097152\r\n"), false).kind,
              Kind::needMore);
    const QByteArray piece(65536, 'x');
    // 31 full pieces make 2031616 bytes, and the short piece below brings the body to 2097151, one
    // byte under the limit.
    for (int i = 0; i < 31; ++i)
        ASSERT_EQ(reader.receive(piece, false).kind, Kind::needMore);
    ASSERT_EQ(reader.receive(piece.left(piece.size() - 1), false).kind, Kind::needMore);
    // Two more bytes reach 2097153, one past the limit, and the reader answers 413 instead of a
    // request.
    const LocalSyncRequestReader::Outcome outcome = reader.receive("yz", false);
    EXPECT_EQ(outcome.kind, Kind::reject);
    EXPECT_STREQ(outcome.status, LocalSyncResponse::payloadTooLarge);
}

TEST(LocalSyncRequestReaderTest, HeadOfTheRequestIsHandedOver)
{
    // A split POST with a query: the head comes out parsed, the body exact.
    LocalSyncRequestReader reader;
    // The head has no blank line yet, so the reader waits.
    EXPECT_EQ(reader.receive("POST /todos?a=1 HTTP/1.1\r\nAuthorization: Bearer t\r\nContent-Length: 2\r\n", false).kind,
              Kind::needMore);
    // The leading "\r\n" completes the terminator with the previous chunk's trailing "\r\n", and
    // "{}" is the whole 2-byte body.
    const LocalSyncRequestReader::Outcome outcome = reader.receive("\r\n{}", false);
    ASSERT_EQ(outcome.kind, Kind::request);
    EXPECT_EQ(outcome.head.method, QStringLiteral("POST"));
    EXPECT_EQ(outcome.head.path, QStringLiteral("/todos"));
    EXPECT_EQ(outcome.head.header(QStringLiteral("authorization")), QStringLiteral("Bearer t"));
    EXPECT_EQ(outcome.body, "{}");
}

TEST(LocalSyncResponseTest, WritesExactHeads)
{
    // Each row: a response and its complete bytes on the wire.
    struct Row {
        const char *name;
        LocalSyncResponse response;
        QByteArray bytes;
    } rows[] = {
        {"empty 401", LocalSyncResponse::empty(LocalSyncResponse::unauthorized),
         "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\nX-Content-Type-Options: nosniff\r\n"
         "Connection: close\r\n\r\n"},
        {"431", LocalSyncResponse::empty(LocalSyncResponse::headerFieldsTooLarge),
         "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nX-Content-Type-Options: nosniff\r\n"
         "Connection: close\r\n\r\n"},
        {"426", LocalSyncResponse::upgradeRequired(),
         "HTTP/1.1 426 Upgrade Required\r\nContent-Length: 62\r\nX-Content-Type-Options: nosniff\r\n"
         "Connection: close\r\nContent-Type: application/json\r\nX-Todo-Sync-Version: 3\r\n\r\n"
         R"({"error":"sync_protocol_upgrade_required","expectedVersion":3})"},
        {"extra headers sorted by name",
         LocalSyncResponse::json(LocalSyncResponse::ok, "{}", {{"X-Zeta", "1"}, {"X-Alpha", "2"}, {"X-Mid", "3"}}),
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n"
         "Content-Type: application/json\r\nX-Alpha: 2\r\nX-Mid: 3\r\nX-Zeta: 1\r\n\r\n{}"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Every response starts with Content-Length, nosniff and Connection: close in that order.
        // JSON responses then add Content-Type and any extra headers sorted by name, whatever
        // order they were given in.
        EXPECT_EQ(row.response.serialized(), row.bytes);
    }
}

TEST(LocalSyncResponseTest, DocumentHeadCarriesRevisionBeforeVersion)
{
    // A fetched document: content type, then X-Todo-Revision, then X-Todo-Sync-Version.
    const LocalSyncDocument document =
        LocalSyncFixtures::document(18446744073709551615ull, {LocalSyncFixtures::item(1, "a", 10)});
    const QByteArray bytes = LocalSyncResponse::document(LocalSyncResponse::ok, document).serialized();
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    // The head is cut before its final "\r\n\r\n", so splitting on '\n' leaves '\r' on every line
    // except the last.
    const QList<QByteArray> lines = bytes.left(headEnd).split('\n');
    // Skips the four terminator bytes to reach the body.
    const QByteArray body = bytes.mid(headEnd + 4);
    const std::vector<std::string> expected = {
        "HTTP/1.1 200 OK\r",
        "Content-Length: " + std::to_string(body.size()) + "\r",
        "X-Content-Type-Options: nosniff\r",
        "Connection: close\r",
        "Content-Type: application/json\r",
        "X-Todo-Revision: 18446744073709551615\r",
        "X-Todo-Sync-Version: 3",
    };
    std::vector<std::string> actual;
    for (const QByteArray &line : lines)
        actual.push_back(line.toStdString());
    EXPECT_EQ(actual, expected);
    // The body must be the codec's encoding of the document, so the header's Content-Length and
    // revision describe those exact bytes.
    EXPECT_EQ(body, LocalSyncCodec::encode(document));
}

} // namespace
