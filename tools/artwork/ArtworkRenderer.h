#pragma once

#include <QDir>
#include <QImage>
#include <QString>
#include <QStringList>

// Turns the SVG drawings of one folder into the PNG set the app embeds:
// "<name>.png" at the drawing's own size in points and "<name>@2x.png" at
// twice that, on a transparent background, plus the qrc file listing them
// under the ":/images/" prefix. Rendering is deterministic for a given Qt
// build, so the committed PNGs can be checked against the SVGs.
class ArtworkRenderer {
public:
    static constexpr int scales[] = {1, 2};

    explicit ArtworkRenderer(QDir svgDir);

    // Base names ("character", "todo-stationery", ...) of the SVGs, sorted.
    QStringList names() const;

    // Throws std::runtime_error when the SVG is missing or invalid.
    QImage render(const QString &name, int scale) const;

    static QString pngFileName(const QString &name, int scale);

    // The qrc text for `names`, paths relative to a qrc file one level above
    // the images folder ("images/<file>").
    static QByteArray qrcText(const QStringList &names);

    // Writes every PNG into `outDir` and the qrc to `qrcPath`.
    // Throws std::runtime_error on the first file that cannot be written.
    void writeAll(const QDir &outDir, const QString &qrcPath) const;

    // Compares fresh renderings with the PNGs in `outDir` and the qrc file;
    // returns one line per file that is missing or differs (empty: all match).
    // Channels may differ by a couple of levels so that another Qt build's
    // anti-aliasing does not count as a change of the drawing.
    QStringList staleFiles(const QDir &outDir, const QString &qrcPath) const;

private:
    QDir m_svgDir;
};
