#pragma once

#include <QImage>
#include <QString>

#include <optional>

// Reads a picture the user picked. Any thread.
namespace PictureReader {

// Any format Qt's image readers open (PNG, JPEG, GIF, …), turned upright
// by its orientation tag; else HEIC/HEIF through libheif. None when the
// file is missing, not a picture, damaged, or would decode to more memory
// than QImageReader::allocationLimit() allows.
std::optional<QImage> read(const QString &path);

// The primary image of a HEIF file, with its rotation and mirroring applied.
std::optional<QImage> readHEIF(const QString &path);

} // namespace PictureReader
