#include "TodoFieldLimits.h"

#include <QTextBoundaryFinder>

namespace TodoFieldLimits {

QString limited(const QString &text, qsizetype maxUTF16Count)
{
    if (text.size() <= maxUTF16Count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype next = finder.toNextBoundary(); next != -1 && next <= maxUTF16Count;
         next = finder.toNextBoundary()) {
        end = next;
    }
    // A first character longer than the whole limit (a letter with hundreds
    // of combining marks) is cut between its code points instead, never
    // inside a surrogate pair: a text is never limited to nothing.
    if (end == 0 && maxUTF16Count > 0)
        end = text.at(maxUTF16Count - 1).isHighSurrogate() ? maxUTF16Count - 1 : maxUTF16Count;
    return text.left(end);
}

std::optional<QString> limited(const std::optional<QString> &text, qsizetype maxUTF16Count)
{
    if (!text)
        return std::nullopt;
    return limited(*text, maxUTF16Count);
}

QString trimmed(const QString &text)
{
    // QChar::isSpace covers the Unicode separators plus tab, line feed,
    // vertical tab, form feed, carriage return and next line.
    return text.trimmed();
}

QString normalizedTitle(const QString &text)
{
    // A cut can end on white space; trimmed again, a stored title reads
    // back as it was written.
    return trimmed(limited(trimmed(text), title));
}

} // namespace TodoFieldLimits
