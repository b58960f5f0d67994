#pragma once

#include <QString>

#include <functional>

// Where a component sends its diagnostics: single lines that start with the
// component's name ("LocalSyncServer: listener failed …"), without a line
// break. Components take a sink so that tests can collect the lines; the
// programs pass writeStandardErrorLine. Never empty. A sink may be called
// from any thread, so one that collects must lock.
using DiagnosticSink = std::function<void(const QString &line)>;

// The programs' sink: the line and a line break on standard error, UTF-8,
// flushed. Any thread.
void writeStandardErrorLine(const QString &line);
