#pragma once

#include "DiagnosticSink.h"

#include <QStringList>

#include <mutex>

// Collects the lines a component sends to its DiagnosticSink, from any
// thread. Must outlive every component given its sink.
class DiagnosticLines
{
public:
    DiagnosticSink sink();
    QStringList lines() const;

private:
    mutable std::mutex m_mutex;
    QStringList m_lines; // guarded by m_mutex
};
