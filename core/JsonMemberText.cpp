#include "JsonMemberText.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

class Scanner
{
public:
    explicit Scanner(QByteArrayView text) : m_text(text)
    {
        if (m_text.startsWith("\xEF\xBB\xBF")) // QJsonDocument skips a UTF-8 byte order mark too
            m_position = 3;
    }

    qsizetype position() const { return m_position; }

    // Moves to the value of the last member named `key` of the object
    // starting here.
    bool enterMember(const QString &key)
    {
        if (!consume('{'))
            return false;
        std::optional<qsizetype> found;
        skipSpace();
        if (consume('}'))
            return false;
        do {
            skipSpace();
            const qsizetype keyStart = m_position;
            if (!skipString())
                return false;
            const QByteArrayView keyText = m_text.sliced(keyStart, m_position - keyStart);
            skipSpace();
            if (!consume(':'))
                return false;
            skipSpace();
            if (keyEquals(keyText, key))
                found = m_position;
            if (!skipValue())
                return false;
            skipSpace();
        } while (consume(','));
        if (!found || !consume('}'))
            return false;
        m_position = *found;
        return true;
    }

    // Skips one value of any kind without recursion.
    bool skipValue()
    {
        int depth = 0;
        do {
            skipSpace();
            if (atEnd())
                return false;
            const char c = m_text[m_position];
            if (c == '"') {
                if (!skipString())
                    return false;
            } else if (c == '{' || c == '[') {
                ++depth;
                ++m_position;
            } else if (c == '}' || c == ']') {
                --depth;
                ++m_position;
            } else if (c == ',' || c == ':') {
                ++m_position;
            } else {
                skipScalar();
            }
        } while (depth > 0);
        return depth == 0;
    }

    void skipSpace()
    {
        while (!atEnd() && (m_text[m_position] == ' ' || m_text[m_position] == '\t'
                            || m_text[m_position] == '\n' || m_text[m_position] == '\r'))
            ++m_position;
    }

private:
    bool atEnd() const { return m_position >= m_text.size(); }

    bool consume(char c)
    {
        if (atEnd() || m_text[m_position] != c)
            return false;
        ++m_position;
        return true;
    }

    bool skipString()
    {
        if (!consume('"'))
            return false;
        while (!atEnd()) {
            const char c = m_text[m_position++];
            if (c == '\\')
                ++m_position;
            else if (c == '"')
                return true;
        }
        return false;
    }

    void skipScalar()
    {
        while (!atEnd()) {
            const char c = m_text[m_position];
            if (c == ',' || c == '}' || c == ']' || c == ' ' || c == '\t' || c == '\n' || c == '\r')
                return;
            ++m_position;
        }
    }

    static bool keyEquals(QByteArrayView quotedKey, const QString &key)
    {
        const QByteArrayView raw = quotedKey.sliced(1, quotedKey.size() - 2);
        if (!raw.contains('\\'))
            return raw == key.toUtf8();
        // Escapes are rare in keys; let Qt undo them.
        const QByteArray wrapped = '[' + quotedKey.toByteArray() + ']';
        return QJsonDocument::fromJson(wrapped).array().at(0).toString() == key;
    }

    QByteArrayView m_text;
    qsizetype m_position = 0;
};

} // namespace

namespace JsonMemberText {

std::optional<QByteArrayView> find(QByteArrayView json, const QStringList &path)
{
    Scanner scanner(json);
    for (const QString &key : path) {
        scanner.skipSpace();
        if (!scanner.enterMember(key))
            return std::nullopt;
    }
    scanner.skipSpace();
    const qsizetype start = scanner.position();
    if (!scanner.skipValue())
        return std::nullopt;
    return json.sliced(start, scanner.position() - start);
}

} // namespace JsonMemberText
