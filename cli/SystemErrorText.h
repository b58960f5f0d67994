#pragma once

#include <QString>

// Error texts the system writes in English (strerror, the resolver, TLS),
// put into Korean for the tool's messages: a known system phrase becomes
// its Korean wording, and the file-lock wording "Todo file <step> failed
// for <path>: " becomes Korean too. Anything unknown is left as it is.
namespace SystemErrorText {

QString korean(const QString &message);
// The Korean text of an errno value (strerror's own text when it has none).
QString korean(int errnoValue);

} // namespace SystemErrorText
