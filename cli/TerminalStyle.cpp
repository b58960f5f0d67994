/*
 * Decides once, when built for a stream, whether colour may be written, and then either returns
 * text unchanged or wraps it in the role's escape sequence and a reset. The stream counts as a
 * terminal when isatty says so for its descriptor.
 */
#include "TerminalStyle.h"

#include <unistd.h>

namespace {

// A terminal that says it is dumb shows escape sequences as they are.
bool colourAllowed(bool isTerminal)
{
    // An unset NO_COLOR and one set to an empty text both allow colour here.
    return isTerminal && qEnvironmentVariableIsEmpty("NO_COLOR") && qgetenv("TERM") != "dumb";
}

const char *escape(TerminalStyle::Role role)
{
    switch (role) {
    case TerminalStyle::Role::heading: return "\x1b[1m";
    case TerminalStyle::Role::number: return "\x1b[36m";
    case TerminalStyle::Role::identifier: return "\x1b[2m";
    case TerminalStyle::Role::overdue: return "\x1b[1;31m";
    case TerminalStyle::Role::today: return "\x1b[33m";
    case TerminalStyle::Role::completed: return "\x1b[32m";
    case TerminalStyle::Role::added: return "\x1b[32m";
    case TerminalStyle::Role::changed: return "\x1b[33m";
    case TerminalStyle::Role::removed: return "\x1b[31m";
    case TerminalStyle::Role::conflict: return "\x1b[1;35m";
    }
    // Only a value outside the enum gets here; painting then adds just the reset.
    return "";
}

} // namespace

// m_colours reads m_isTerminal, which works because m_isTerminal is declared first and so is
// initialised first.
TerminalStyle::TerminalStyle(std::FILE *out)
    : m_isTerminal(::isatty(::fileno(out)) == 1), m_colours(colourAllowed(m_isTerminal))
{
}

QString TerminalStyle::paint(const QString &text, Role role) const
{
    if (!m_colours)
        return text;
    // The reset closes every painted text, so the colour does not run into what is printed next.
    return QLatin1String(escape(role)) + text + QLatin1String("\x1b[0m");
}
