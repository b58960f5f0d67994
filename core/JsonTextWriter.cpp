#include "JsonTextWriter.h"

#include "JsonNesting.h"
#include "TodoCodingError.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <utility>

void JsonTextWriter::newline()
{
    if (m_style == Style::compact)
        return;
    const qsizetype indent = m_hasElements.size() * 4;
    char *out = grow(indent + 1);
    *out = '\n';
    std::fill_n(out + 1, indent, ' ');
}

void JsonTextWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasElements.isEmpty()) {
        if (m_hasElements.last())
            *grow(1) = ',';
        m_hasElements.last() = true;
        newline();
    }
}

void JsonTextWriter::open(char bracket)
{
    if (m_hasElements.size() == JsonNesting::maximumDocumentDepth) {
        throw TodoCodingError(QStringLiteral("Cannot write JSON nested deeper than %1 levels")
                                  .arg(JsonNesting::maximumDocumentDepth));
    }
    beforeValue();
    *grow(1) = bracket;
    m_hasElements.append(false);
}

void JsonTextWriter::close(char bracket)
{
    const bool hadElements = m_hasElements.takeLast();
    if (hadElements)
        newline();
    *grow(1) = bracket;
}

void JsonTextWriter::key(QStringView name)
{
    beforeValue();
    appendEscaped(name);
    afterKey();
}

void JsonTextWriter::key(QLatin1StringView plainName)
{
    beforeValue();
    appendQuoted(plainName);
    afterKey();
}

void JsonTextWriter::appendQuoted(QLatin1StringView plainText)
{
    char *out = grow(plainText.size() + 2);
    *out++ = '"';
    out = std::copy(plainText.begin(), plainText.end(), out);
    *out = '"';
}

char *JsonTextWriter::grow(qsizetype count)
{
    if (m_size + count > m_out.size())
        m_out.resize(std::max(m_out.size() * 2, m_size + count + 4096));
    char *start = m_out.data() + m_size;
    m_size += count;
    return start;
}

void JsonTextWriter::append(QByteArrayView bytes)
{
    std::copy(bytes.begin(), bytes.end(), grow(bytes.size()));
}

void JsonTextWriter::afterKey()
{
    if (m_style == Style::indented)
        std::copy_n(": ", 2, grow(2));
    else
        *grow(1) = ':';
    m_afterKey = true;
}

void JsonTextWriter::string(QStringView text)
{
    beforeValue();
    appendEscaped(text);
}

void JsonTextWriter::plainString(QLatin1StringView text)
{
    beforeValue();
    appendQuoted(text);
}

void JsonTextWriter::verbatim(QByteArrayView text)
{
    beforeValue();
    append(text);
}

void JsonTextWriter::integer(qint64 value)
{
    beforeValue();
    append(QByteArray::number(value));
}

void JsonTextWriter::unsignedInteger(quint64 value)
{
    beforeValue();
    append(QByteArray::number(value));
}

void JsonTextWriter::number(double value)
{
    beforeValue();
    const bool whole = std::trunc(value) == value;
    if (!std::isfinite(value))
        append("null");
    else if (value == 0 && std::signbit(value))
        append("-0.0"); // "-0" reads as the integer 0 in many parsers
    else if (whole && std::abs(value) < 0x1p53)
        append(QByteArray::number(static_cast<qint64>(value)));
    else if (whole) // with an exponent, so no reader takes it for an integer out of its range
        append(QByteArray::number(value, 'e', QLocale::FloatingPointShortest));
    else
        append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
}

void JsonTextWriter::boolean(bool value)
{
    beforeValue();
    append(value ? "true" : "false");
}

void JsonTextWriter::null()
{
    beforeValue();
    append("null");
}

void JsonTextWriter::value(const TodoJSONValue &value)
{
    // Compact even inside an indented document: indentation grows with
    // depth, so an indented nested value would cost many times its size.
    const Style style = std::exchange(m_style, Style::compact);
    if (style == Style::indented) {
        beforeValue();
        m_afterKey = true; // the place is made; the value starts right here
    }
    compactValue(value);
    m_style = style;
}

void JsonTextWriter::compactValue(const TodoJSONValue &value)
{
    switch (value.kind()) {
    case TodoJSONValue::Kind::string: string(*value.string()); return;
    case TodoJSONValue::Kind::number: number(*value.number()); return;
    case TodoJSONValue::Kind::boolean: boolean(*value.boolean()); return;
    case TodoJSONValue::Kind::null: null(); return;
    case TodoJSONValue::Kind::array:
        beginArray();
        for (const TodoJSONValue &element : *value.array())
            compactValue(element);
        endArray();
        return;
    case TodoJSONValue::Kind::object:
        beginObject();
        for (auto it = value.object()->begin(); it != value.object()->end(); ++it) {
            key(it.key());
            compactValue(it.value());
        }
        endObject();
        return;
    }
}

QByteArray JsonTextWriter::take()
{
    if (m_style == Style::indented)
        *grow(1) = '\n';
    m_out.truncate(m_size);
    m_size = 0;
    return std::exchange(m_out, {});
}

void JsonTextWriter::appendEscaped(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    // Worst case: six bytes for an escaped control character, three for any
    // other UTF-16 unit; write into that room, then give back the rest.
    char *out = grow(text.size() * 6 + 2);
    *out++ = '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            switch (c) {
            case u'"': *out++ = '\\'; *out++ = '"'; continue;
            case u'\\': *out++ = '\\'; *out++ = '\\'; continue;
            case u'\b': *out++ = '\\'; *out++ = 'b'; continue;
            case u'\f': *out++ = '\\'; *out++ = 'f'; continue;
            case u'\n': *out++ = '\\'; *out++ = 'n'; continue;
            case u'\r': *out++ = '\\'; *out++ = 'r'; continue;
            case u'\t': *out++ = '\\'; *out++ = 't'; continue;
            default:
                if (c < 0x20) {
                    for (char e : {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]})
                        *out++ = e;
                } else {
                    *out++ = static_cast<char>(c);
                }
                continue;
            }
        }
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(c, text[++i].unicode());
        else if (QChar::isSurrogate(c))
            c = 0xfffd; // a lone half of a pair has no UTF-8 form
        if (c < 0x800) {
            *out++ = static_cast<char>(0xc0 | (c >> 6));
        } else if (c < 0x10000) {
            *out++ = static_cast<char>(0xe0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        } else {
            *out++ = static_cast<char>(0xf0 | (c >> 18));
            *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        }
        *out++ = static_cast<char>(0x80 | (c & 0x3f));
    }
    *out++ = '"';
    m_size = out - m_out.constData();
}
