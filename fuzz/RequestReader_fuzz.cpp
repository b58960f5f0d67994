// The sync server's request reader: bytes in, a request or a status out.
// The first input byte sets the size of the chunks the rest arrives in; the
// outcome must not depend on it. A refused request gets a 4xx status, never
// a 5xx; an accepted one has exactly its declared body, and its head written
// out again in plain form reads back as the same request, twice alike.

#include "FuzzSupport.h"
#include "LocalSyncRequestReader.h"

#include <algorithm>

namespace {

using Outcome = LocalSyncRequestReader::Outcome;

// Feeds `stream` in chunks of `chunkSize` bytes, the last one marked as the
// peer's end, until the reader decides.
Outcome readInChunks(QByteArrayView stream, qsizetype chunkSize)
{
    LocalSyncRequestReader reader;
    qsizetype offset = 0;
    for (;;) {
        const qsizetype count = std::min(chunkSize, stream.size() - offset);
        const bool last = offset + count == stream.size();
        Outcome outcome = reader.receive(stream.sliced(offset, count), last);
        offset += count;
        if (outcome.kind != Outcome::Kind::needMore || last)
            return outcome;
    }
}

QByteArray plainForm(const RequestHead &head, const QByteArray &body)
{
    // A target of only a query ("?x") has an empty path, which needs the "?".
    const QByteArray target = head.path.isEmpty() ? QByteArray("?") : head.path.toUtf8();
    QByteArray text = head.method.toUtf8() + ' ' + target + " HTTP/1.1\r\n";
    for (auto it = head.headers.cbegin(); it != head.headers.cend(); ++it)
        text += it.key().toUtf8() + ": " + it.value().toUtf8() + "\r\n";
    return text + "\r\n" + body;
}

bool sameRequest(const Outcome &a, const Outcome &b)
{
    return a.head.method == b.head.method && a.head.path == b.head.path && a.head.headers == b.head.headers
        && a.head.contentLength == b.head.contentLength && a.body == b.body;
}

bool sameOutcome(const Outcome &a, const Outcome &b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == Outcome::Kind::reject)
        return QByteArrayView(a.status) == QByteArrayView(b.status);
    return a.kind != Outcome::Kind::request || sameRequest(a, b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using FuzzSupport::require;
    if (size == 0)
        return 0;
    const QByteArray stream = FuzzSupport::bytes(data + 1, size - 1);
    const Outcome whole = readInChunks(stream, std::max<qsizetype>(stream.size(), 1));
    const Outcome chunked = readInChunks(stream, 1 + data[0] % 64);
    require(sameOutcome(whole, chunked), "the outcome depends on how the bytes were split");
    require(whole.kind != Outcome::Kind::needMore, "the reader waits after the peer finished");

    if (whole.kind == Outcome::Kind::reject) {
        require(whole.status && whole.status[0] == '4', "a malformed request is refused with a status other than 4xx");
        return 0;
    }
    if (whole.kind != Outcome::Kind::request)
        return 0;
    require(whole.body.size() == whole.head.contentLength, "the body is not the declared length");
    require(whole.head.contentLength <= LocalSyncRequestReader::unauthenticatedBodyLimit(whole.head),
            "the body is over the limit");

    const QByteArray written = plainForm(whole.head, whole.body);
    if (written.size() - whole.body.size() > LocalSyncRequestReader::maximumHeadBytes)
        return 0; // the plain form of a head near the limit may be longer than the original
    const Outcome again = readInChunks(written, written.size());
    require(again.kind == Outcome::Kind::request && sameRequest(again, whole), "the plain form reads as another request");
    require(plainForm(again.head, again.body) == written, "the plain form is not stable");
    return 0;
}
