/*
 * Parses the head of an HTTP request into a RequestHead. The whole byte range is checked as UTF-8
 * and split on CRLF. The first line gives the method and the query-free path. Later lines fill a
 * header map keyed by lower-case name. Content-Length is then read with the strict decimal parser
 * here, falling back to 0.
 */
#include "RequestHead.h"

#include <QStringList>

#include <limits>

namespace {

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimmedSpacesAndTabs(QStringView text)
{
    while (!text.isEmpty() && isSpaceOrTab(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isSpaceOrTab(text.back()))
        text.chop(1);
    return text;
}

// A signed decimal integer with an optional "+" or "-" and ASCII digits only;
// nothing when empty, malformed or out of the 64-bit range.
std::optional<qint64> parsedDecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'+' || text.front() == u'-')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulate toward the sign so that the most negative value fits.
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c.unicode() - u'0';
        if (negative) {
            // The bound (min + digit) / 10 truncates toward zero. With value -922337203685477580
            // and digit 8 it equals value, so the step reaches exactly the 64-bit minimum. With
            // digit 9 the bound is -922337203685477579, and the value is refused.
            if (value < (std::numeric_limits<qint64>::min() + digit) / 10)
                return std::nullopt;
            value = value * 10 - digit;
        } else {
            // For 9223372036854775808 the last step has value 922337203685477580 and digit 8. The
            // bound (max - 8) / 10 = 922337203685477579 is smaller than value, so nothing is
            // returned.
            if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
                return std::nullopt;
            value = value * 10 + digit;
        }
    }
    return value;
}

} // namespace

std::optional<QString> RequestHead::header(const QString &lowerCaseName) const
{
    const auto found = headers.constFind(lowerCaseName);
    if (found == headers.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<RequestHead> parseRequestHead(QByteArrayView bytes)
{
    if (!QUtf8StringView(bytes.data(), bytes.size()).isValidUtf8())
        return std::nullopt;
    const QString text = QString::fromUtf8(bytes);
    const QList<QStringView> lines = QStringView(text).split(u"\r\n");

    // Splitting always yields at least one piece, so front() is valid even for empty bytes. Runs
    // of spaces are skipped, so "GET  /a" still has two pieces.
    const QList<QStringView> requestLine = lines.front().split(u' ', Qt::SkipEmptyParts);
    if (requestLine.size() < 2)
        return std::nullopt;
    RequestHead head;
    head.method = requestLine[0].toString();
    const QStringView target = requestLine[1];
    head.path = target.left(target.indexOf(u'?')).toString();

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = lines[i];
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0)
            continue;
        // Names are stored lower-cased, so "Content-Length: 5" is found only as "content-length".
        const QString name = trimmedSpacesAndTabs(line.left(colon)).toString().toLower();
        if (!head.headers.contains(name))
            head.headers.insert(name, trimmedSpacesAndTabs(line.mid(colon + 1)).toString());
    }
    if (const std::optional<QString> length = head.header(QStringLiteral("content-length")))
        head.contentLength = parsedDecimal(*length).value_or(0);
    return head;
}
