#include "DiagnosticLines.h"

DiagnosticSink DiagnosticLines::sink()
{
    return [this](const QString &line) {
        const std::lock_guard lock(m_mutex);
        m_lines.append(line);
    };
}

QStringList DiagnosticLines::lines() const
{
    const std::lock_guard lock(m_mutex);
    return m_lines;
}
