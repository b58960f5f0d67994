#pragma once

#include <QString>

#include <cstdio>

// How the tool dresses its output: colours only when the output is a
// terminal that is not "dumb" (TERM) and NO_COLOR is unset or empty, so
// pipes and files get plain text.
class TerminalStyle
{
public:
    enum class Role { heading, number, identifier, overdue, today, completed, added, changed, removed, conflict };

    explicit TerminalStyle(std::FILE *out);
    TerminalStyle(bool isTerminal, bool colours) : m_isTerminal(isTerminal), m_colours(colours) {}

    bool isTerminal() const { return m_isTerminal; }
    bool colours() const { return m_colours; }
    // The text in the role's colour, or the text alone.
    QString paint(const QString &text, Role role) const;

private:
    bool m_isTerminal;
    bool m_colours;
};
