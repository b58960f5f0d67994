#pragma once

// Reading QR codes back from pictures with ZBar's zbarimg (Debian
// zbar-tools), for tests of what the program draws. Header-only.

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

namespace QrDecoding {

inline bool isAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty();
}

// The text of every QR code zbarimg finds in the picture file (PNG, PBM, …),
// one per line of its output; none when it finds nothing.
inline QStringList decode(const QString &picturePath)
{
    QProcess zbarimg;
    zbarimg.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                              QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"), picturePath});
    zbarimg.waitForFinished(30000);
    return QString::fromUtf8(zbarimg.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace QrDecoding
