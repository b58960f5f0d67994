#pragma once

#include <QString>

// Error texts the system writes in English (strerror, the resolver, TLS,
// the todo file's reader), put into Korean for the messages of the tool and
// the desktop program: a known system phrase becomes its Korean wording,
// the file-lock wording "Todo file <step> failed for <path>: " becomes
// Korean too, and so does why a todo file does not read as a todo list
// (TodoCodingError's texts). Anything unknown is left as it is.
namespace SystemErrorText {

QString korean(const QString &message);
// The Korean text of an errno value (strerror's own text when it has none).
QString korean(int errnoValue);

} // namespace SystemErrorText
