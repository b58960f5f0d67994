#include "JsonTextWriter.h"

#include <QLocale>

#include <cmath>

void JsonTextWriter::newline()
{
    if (m_style == Style::compact)
        return;
    m_out.append('\n');
    m_out.append(QByteArray(m_hasElements.size() * 4, ' '));
}

void JsonTextWriter::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasElements.isEmpty()) {
        if (m_hasElements.last())
            m_out.append(',');
        m_hasElements.last() = true;
        newline();
    }
}

void JsonTextWriter::open(char bracket)
{
    beforeValue();
    m_out.append(bracket);
    m_hasElements.append(false);
}

void JsonTextWriter::close(char bracket)
{
    const bool hadElements = m_hasElements.takeLast();
    if (hadElements)
        newline();
    m_out.append(bracket);
}

void JsonTextWriter::key(QStringView name)
{
    beforeValue();
    appendEscaped(name);
    m_out.append(m_style == Style::indented ? ": " : ":");
    m_afterKey = true;
}

void JsonTextWriter::string(QStringView text)
{
    beforeValue();
    appendEscaped(text);
}

void JsonTextWriter::integer(qint64 value)
{
    beforeValue();
    m_out.append(QByteArray::number(value));
}

void JsonTextWriter::unsignedInteger(quint64 value)
{
    beforeValue();
    m_out.append(QByteArray::number(value));
}

void JsonTextWriter::number(double value)
{
    beforeValue();
    if (!std::isfinite(value))
        m_out.append("null");
    else if (std::trunc(value) == value && std::abs(value) < 0x1p53)
        m_out.append(QByteArray::number(static_cast<qint64>(value)));
    else
        m_out.append(QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
}

void JsonTextWriter::boolean(bool value)
{
    beforeValue();
    m_out.append(value ? "true" : "false");
}

void JsonTextWriter::null()
{
    beforeValue();
    m_out.append("null");
}

void JsonTextWriter::value(const TodoJSONValue &value)
{
    switch (value.kind()) {
    case TodoJSONValue::Kind::string: string(*value.string()); return;
    case TodoJSONValue::Kind::number: number(*value.number()); return;
    case TodoJSONValue::Kind::boolean: boolean(*value.boolean()); return;
    case TodoJSONValue::Kind::null: null(); return;
    case TodoJSONValue::Kind::array:
        beginArray();
        for (const TodoJSONValue &element : *value.array())
            this->value(element);
        endArray();
        return;
    case TodoJSONValue::Kind::object:
        beginObject();
        for (auto it = value.object()->begin(); it != value.object()->end(); ++it) {
            key(it.key());
            this->value(it.value());
        }
        endObject();
        return;
    }
}

QByteArray JsonTextWriter::take()
{
    if (m_style == Style::indented)
        m_out.append('\n');
    return std::exchange(m_out, {});
}

void JsonTextWriter::appendEscaped(QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    m_out.append('"');
    qsizetype runStart = 0;
    const auto flushNonASCII = [&](qsizetype end) {
        if (end > runStart)
            m_out.append(text.mid(runStart, end - runStart).toUtf8());
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            continue;
        flushNonASCII(i);
        runStart = i + 1;
        switch (c) {
        case u'"': m_out.append("\\\""); break;
        case u'\\': m_out.append("\\\\"); break;
        case u'\b': m_out.append("\\b"); break;
        case u'\f': m_out.append("\\f"); break;
        case u'\n': m_out.append("\\n"); break;
        case u'\r': m_out.append("\\r"); break;
        case u'\t': m_out.append("\\t"); break;
        default:
            if (c < 0x20) {
                const char escaped[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xf]};
                m_out.append(escaped, sizeof escaped);
            } else {
                m_out.append(static_cast<char>(c));
            }
        }
    }
    flushNonASCII(text.size());
    m_out.append('"');
}
