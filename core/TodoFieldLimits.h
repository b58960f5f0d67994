#pragma once

#include <QString>

#include <optional>

// Length limits of a todo's free-text fields, in UTF-16 code units.
namespace TodoFieldLimits {

inline constexpr qsizetype title = 300;
inline constexpr qsizetype project = 120;
inline constexpr qsizetype notes = 2000;

// At most maxUTF16Count units, cut only between user-perceived characters,
// so the result can be shorter than the limit; only a first character longer
// than the limit is cut, between its code points.
QString limited(const QString &text, qsizetype maxUTF16Count);
std::optional<QString> limited(const std::optional<QString> &text, qsizetype maxUTF16Count);
// Unicode white space and line breaks removed at both ends.
QString trimmed(const QString &text);
// Trimmed, then limited to `title`, then trimmed again where the cut left
// white space at the end.
QString normalizedTitle(const QString &text);

} // namespace TodoFieldLimits
