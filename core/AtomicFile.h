#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include <optional>

// Whole-file reads and durable atomic replacement.
namespace AtomicFile {

// Writes a temporary file in the target's folder, fsyncs it, renames it over
// the target and fsyncs the folder, so a crash leaves either the old or the
// new contents. The temporary is removed on failure and the old file stays.
// The file gets `mode` when given, else the old file's mode, else 0644.
// Throws PosixError.
void write(const QString &path, const QByteArray &bytes, std::optional<mode_t> mode = std::nullopt);

// Throws PosixError (ENOENT included).
QByteArray read(const QString &path);

} // namespace AtomicFile
