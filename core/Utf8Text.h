#pragma once

#include <QString>

#include <string_view>

namespace Utf8Text {

// The text of UTF-8 bytes, every character kept: unlike QString::fromUtf8,
// a leading U+FEFF stays in the text, so a string that starts with one reads
// back as it was written.
QString decoded(std::string_view utf8);

} // namespace Utf8Text
