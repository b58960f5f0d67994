#pragma once

#include "TodoJSONValue.h"

#include <QByteArray>
#include <QList>
#include <QStringView>

// Writes JSON text straight into bytes, in the order the caller gives:
// callers that promise sorted keys write their keys sorted. Strings are UTF-8
// with the escapes JSON requires; numbers are written in the shortest form
// that reads back to the same binary64 (whole numbers below 2^53 as plain
// digits, larger ones with an exponent, -0 as -0.0); a non-finite number
// becomes null, which JSON cannot otherwise carry.
// Nothing nests deeper than JsonNesting::maximumDocumentDepth: opening one
// more level throws TodoCodingError.
class JsonTextWriter
{
public:
    enum class Style { compact, indented };

    // `expectedSize` is a hint of the output's size, to grow the buffer once.
    explicit JsonTextWriter(Style style, qsizetype expectedSize = 0) : m_style(style), m_out(expectedSize, Qt::Uninitialized) {}

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }
    // Inside an object, before each value.
    void key(QStringView name);
    // A name known to need no escaping (plain ASCII without quotes,
    // backslashes or control characters).
    void key(QLatin1StringView plainName);

    void string(QStringView text);
    // A string known to need no escaping, as key(QLatin1StringView).
    void plainString(QLatin1StringView text);
    void integer(qint64 value);
    void unsignedInteger(quint64 value);
    void number(double value);
    void boolean(bool value);
    void null();
    // Objects are written in the map's (ascending) key order; compact also
    // in an indented document.
    void value(const TodoJSONValue &value);
    // A value given as text already in this writer's form at this place
    // (style, depth, escapes), copied as it is.
    void verbatim(QByteArrayView text);

    // How many bytes are written so far.
    qsizetype size() const { return m_size; }
    // The text so far, ending in a line feed when indented.
    QByteArray take();

private:
    void open(char bracket);
    void close(char bracket);
    void beforeValue();
    void newline();
    void afterKey();
    void appendEscaped(QStringView text);
    void appendQuoted(QLatin1StringView plainText);
    void compactValue(const TodoJSONValue &value);
    // Room for `count` more bytes at the end; returns where they start.
    char *grow(qsizetype count);
    void append(QByteArrayView bytes);

    Style m_style;
    // Written bytes are the first m_size of m_out; the rest is room to grow.
    QByteArray m_out;
    qsizetype m_size = 0;
    // One entry per open container: whether it holds an element yet.
    QList<bool> m_hasElements;
    bool m_afterKey = false;
};
