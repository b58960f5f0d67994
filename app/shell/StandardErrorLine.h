#pragma once

#include <QString>

// Writes one diagnostic line ("<component>: …") to standard error, UTF-8,
// followed by a newline, and flushes it. Any thread.
void writeStandardErrorLine(const QString &line);
