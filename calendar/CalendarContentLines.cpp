#include "CalendarContentLines.h"

#include <QStringDecoder>

namespace CalendarContentLines {

namespace {

constexpr qsizetype foldWidth = 75;

bool isControl(char16_t c)
{
    return (c < 0x20 && c != u'\t') || c == 0x7f;
}

// The line as text: bytes that are not UTF-8, and control characters,
// become U+FFFD; `repaired` tells whether any did.
QString decodedLine(QByteArrayView bytes, bool &repaired)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    repaired = decoder.hasError();
    for (QChar &c : text) {
        if (isControl(c.unicode())) {
            c = QChar::ReplacementCharacter;
            repaired = true;
        }
    }
    return text;
}

QString mebibytes(qsizetype bytes)
{
    return QString::number(bytes >> 20);
}

// Splits the bytes into physical lines and joins folded ones, bounded.
class Unfolder
{
public:
    Unfolder(const QByteArray &bytes, const Limits &limits) : m_bytes(bytes), m_limits(limits) {}

    // The next unfolded line and the number of the physical line it starts
    // on; false at the end.
    bool next(QByteArray &line, qsizetype &number)
    {
        line.clear();
        if (m_pending) {
            line = *m_pending;
            number = m_pendingNumber;
            m_pending.reset();
        } else if (!physical(line, number)) {
            return false;
        }
        QByteArray continuation;
        qsizetype continuationNumber = 0;
        while (physical(continuation, continuationNumber)) {
            if (continuation.isEmpty() || (continuation[0] != ' ' && continuation[0] != '\t')) {
                m_pending = continuation;
                m_pendingNumber = continuationNumber;
                break;
            }
            line.append(QByteArrayView(continuation).sliced(1));
            if (line.size() > m_limits.lineBytes) {
                throw ReadError(QStringLiteral("%1번째 줄이 %2 MiB보다 길어요").arg(number).arg(mebibytes(m_limits.lineBytes)));
            }
        }
        return true;
    }

private:
    bool physical(QByteArray &line, qsizetype &number)
    {
        if (m_at >= m_bytes.size())
            return false;
        qsizetype end = m_at;
        while (end < m_bytes.size() && m_bytes[end] != '\n' && m_bytes[end] != '\r')
            ++end;
        if (end - m_at > m_limits.lineBytes)
            throw ReadError(QStringLiteral("%1번째 줄이 %2 MiB보다 길어요").arg(m_number + 1).arg(mebibytes(m_limits.lineBytes)));
        line = m_bytes.sliced(m_at, end - m_at);
        number = ++m_number;
        if (end < m_bytes.size() && m_bytes[end] == '\r' && end + 1 < m_bytes.size() && m_bytes[end + 1] == '\n')
            ++end;
        m_at = end + 1;
        return true;
    }

    const QByteArray &m_bytes;
    const Limits &m_limits;
    qsizetype m_at = 0;
    qsizetype m_number = 0;
    std::optional<QByteArray> m_pending;
    qsizetype m_pendingNumber = 0;
};

// The value of a BEGIN or END line, or none for any other line.
std::optional<QString> delimiter(const QString &line, QLatin1StringView upperName)
{
    if (line.size() <= upperName.size() || line[upperName.size()] != u':'
        || !line.startsWith(upperName, Qt::CaseInsensitive))
        return std::nullopt;
    return line.sliced(upperName.size() + 1);
}

void appendText(QString &out, const Component &component)
{
    out += QStringLiteral("BEGIN:") + component.name + QStringLiteral("\r\n");
    for (const QString &line : component.properties)
        out += line + QStringLiteral("\r\n");
    for (const Component &child : component.components)
        appendText(out, child);
    out += QStringLiteral("END:") + component.name + QStringLiteral("\r\n");
}

} // namespace

bool Component::is(QLatin1StringView upperName) const
{
    return name.compare(upperName, Qt::CaseInsensitive) == 0;
}

QString Component::text() const
{
    QString out;
    appendText(out, *this);
    return out;
}

Document read(const QByteArray &bytes, const Limits &limits)
{
    if (bytes.size() > limits.documentBytes)
        throw ReadError(QStringLiteral("파일이 %1 MiB보다 커요").arg(mebibytes(limits.documentBytes)));
    Document document;
    // The open components, innermost last: a stack, not recursion.
    QList<Component> open;
    qsizetype count = 0;
    Unfolder lines(bytes, limits);
    QByteArray bytesOfLine;
    qsizetype number = 0;
    while (lines.next(bytesOfLine, number)) {
        if (bytesOfLine.isEmpty())
            continue;
        bool repaired = false;
        const QString line = decodedLine(bytesOfLine, repaired);
        document.repairedLines += repaired ? 1 : 0;
        if (const std::optional<QString> name = delimiter(line, QLatin1StringView("BEGIN"))) {
            if (open.size() == limits.nesting)
                throw ReadError(QStringLiteral("%1번째 줄: 구성 요소가 %2단계보다 깊게 겹쳐 있어요").arg(number).arg(limits.nesting));
            if (++count > limits.components)
                throw ReadError(QStringLiteral("구성 요소(BEGIN)가 %1개보다 많아요").arg(limits.components));
            open.append(Component{*name, {}, {}});
        } else if (const std::optional<QString> end = delimiter(line, QLatin1StringView("END"))) {
            if (open.isEmpty() || open.last().name.compare(*end, Qt::CaseInsensitive) != 0) {
                throw ReadError(open.isEmpty() ? QStringLiteral("%1번째 줄의 END 앞에 여는 BEGIN이 없어요 (END:%2)").arg(number).arg(*end)
                                               : QStringLiteral("%1번째 줄의 END가 열린 구성 요소와 짝이 맞지 않아요 (END:%2, BEGIN:%3)")
                                                     .arg(number)
                                                     .arg(*end, open.last().name));
            }
            Component closed = open.takeLast();
            (open.isEmpty() ? document.components : open.last().components).append(std::move(closed));
        } else if (!open.isEmpty()) {
            open.last().properties.append(line);
        }
    }
    if (!open.isEmpty())
        throw ReadError(QStringLiteral("END:%1 없이 파일이 끝났어요").arg(open.last().name));
    return document;
}

std::optional<QString> Property::parameter(QLatin1StringView upperName) const
{
    // ;NAME=value or ;NAME="value", values separated by commas.
    qsizetype at = 0;
    while (at < parameters.size()) {
        if (parameters[at] != u';')
            return std::nullopt;
        const qsizetype equals = parameters.indexOf(u'=', at);
        if (equals < 0)
            return std::nullopt;
        const bool wanted = QStringView(parameters).sliced(at + 1, equals - at - 1).compare(upperName, Qt::CaseInsensitive) == 0;
        qsizetype end = equals + 1;
        QString first;
        bool firstDone = false;
        while (end < parameters.size() && parameters[end] != u';') {
            if (parameters[end] == u'"') {
                const qsizetype close = parameters.indexOf(u'"', end + 1);
                if (close < 0)
                    return std::nullopt;
                if (!firstDone)
                    first += parameters.sliced(end + 1, close - end - 1);
                end = close + 1;
            } else {
                if (parameters[end] == u',')
                    firstDone = true;
                else if (!firstDone)
                    first += parameters[end];
                ++end;
            }
        }
        if (wanted)
            return first;
        at = end;
    }
    return std::nullopt;
}

std::optional<Property> property(const QString &line)
{
    qsizetype nameEnd = 0;
    while (nameEnd < line.size() && (line[nameEnd].isLetterOrNumber() || line[nameEnd] == u'-') && line[nameEnd].unicode() < 0x80)
        ++nameEnd;
    if (nameEnd == 0 || nameEnd == line.size() || (line[nameEnd] != u':' && line[nameEnd] != u';'))
        return std::nullopt;
    // The value starts at the first ":" outside a quoted parameter value.
    bool quoted = false;
    for (qsizetype i = nameEnd; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u':' && !quoted)
            return Property{line.first(nameEnd).toUpper(), line.sliced(nameEnd, i - nameEnd), line.sliced(i + 1)};
    }
    return std::nullopt;
}

namespace {

// The value unescaped, in one part or split at its unescaped commas.
QStringList unescaped(QStringView value, bool splitAtCommas)
{
    QStringList parts{QString()};
    for (qsizetype at = 0; at < value.size(); ++at) {
        const QChar c = value[at];
        if (c == u',' && splitAtCommas) {
            parts.append(QString());
        } else if (c == u'\\' && at + 1 < value.size()) {
            const QChar escaped = value[++at];
            parts.last() += escaped == u'n' || escaped == u'N' ? QChar(u'\n') : escaped;
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

} // namespace

QString unescapedText(QStringView value)
{
    return unescaped(value, false).first();
}

QStringList unescapedTextList(QStringView value)
{
    return unescaped(value, true);
}

QString escapedText(QStringView text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u';': out += QStringLiteral("\\;"); break;
        case u',': out += QStringLiteral("\\,"); break;
        case u'\r':
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QStringLiteral("\\n");
            break;
        case u'\n': out += QStringLiteral("\\n"); break;
        default:
            if (!isControl(c))
                out += QChar(c);
        }
    }
    return out;
}

bool carriesExactly(QStringView text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c != u'\n' && isControl(c.unicode()); });
}

QByteArray folded(const QString &line)
{
    const QByteArray bytes = line.toUtf8();
    QByteArray out;
    out.reserve(bytes.size() + bytes.size() / foldWidth * 3 + 2);
    qsizetype at = 0;
    bool first = true;
    do {
        // A continuation's leading space counts towards its 75 octets.
        qsizetype end = std::min(bytes.size(), at + foldWidth - (first ? 0 : 1));
        while (end < bytes.size() && end > at && (static_cast<unsigned char>(bytes[end]) & 0xc0) == 0x80)
            --end; // not inside a UTF-8 sequence
        if (!first)
            out += ' ';
        out += QByteArrayView(bytes).sliced(at, end - at);
        out += "\r\n";
        at = end;
        first = false;
    } while (at < bytes.size());
    return out;
}

} // namespace CalendarContentLines
