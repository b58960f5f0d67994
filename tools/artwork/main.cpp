// zedazur-render-artwork: renders resources/artwork/*.svg to the PNGs and the
// qrc file the desktop program embeds, checks that the committed PNGs are up
// to date, and composes review sheets. scripts/render-artwork.sh runs it.
#include "ArtworkRenderer.h"
#include "PreviewSheet.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// Prints each written path to stdout; a failed save throws, which main reports with exit status 1.
void saveSheet(const QImage &sheet, const QDir &dir, const QString &fileName)
{
    const QString path = dir.filePath(fileName);
    if (!sheet.save(path, "png"))
        throw std::runtime_error("cannot write " + path.toStdString());
    std::fprintf(stdout, "%s\n", qPrintable(path));
}

int run(const QCommandLineParser &options)
{
    const ArtworkRenderer renderer{QDir(options.value(QStringLiteral("svg-dir")))};
    // An empty drawing list is treated as an error rather than producing an empty set of outputs.
    if (renderer.names().isEmpty())
        throw std::runtime_error("no drawings (*.svg) in " + options.value(QStringLiteral("svg-dir")).toStdString());
    const QDir outDir(options.value(QStringLiteral("out-dir")));
    const QString qrcPath = options.value(QStringLiteral("qrc"));

    // Check mode returns before any folder is created or file written: status 1 when anything is
    // stale, 0 when all match.
    if (options.isSet(QStringLiteral("check"))) {
        const QStringList stale = renderer.staleFiles(outDir, qrcPath);
        for (const QString &line : stale)
            std::fprintf(stderr, "zedazur-render-artwork: %s\n", qPrintable(line));
        if (!stale.isEmpty())
            std::fprintf(stderr, "zedazur-render-artwork: run scripts/render-artwork.sh and commit the result\n");
        return stale.isEmpty() ? 0 : 1;
    }

    // mkpath also creates missing parent folders; an existing folder is left alone.
    if (!outDir.exists() && !QDir().mkpath(outDir.path()))
        throw std::runtime_error("cannot create " + outDir.path().toStdString());
    renderer.writeAll(outDir, qrcPath);

    // Sheets are written only after writeAll returns, since a throw from it ends the run first.
    if (options.isSet(QStringLiteral("preview-dir"))) {
        const QDir previewDir(options.value(QStringLiteral("preview-dir")));
        if (!previewDir.exists() && !QDir().mkpath(previewDir.path()))
            throw std::runtime_error("cannot create " + previewDir.path().toStdString());
        saveSheet(PreviewSheet::characters(renderer), previewDir, QStringLiteral("characters.png"));
        saveSheet(PreviewSheet::stationery(renderer, false), previewDir, QStringLiteral("stationery-paper.png"));
        saveSheet(PreviewSheet::stationery(renderer, true), previewDir, QStringLiteral("stationery-night.png"));
    }
    return 0;
}

} // namespace

// Exit status is 2 for a missing required option, 1 for a stale check or any std::exception from
// run, and 0 otherwise.
int main(int argc, char *argv[])
{
    // Pure raster work: no display is needed or wanted.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Renders the artwork SVGs to 1x and 2x PNGs and the qrc listing them."));
    options.addHelpOption();
    options.addOptions({
        {QStringLiteral("svg-dir"), QStringLiteral("Folder of the drawings (*.svg)."), QStringLiteral("dir")},
        {QStringLiteral("out-dir"), QStringLiteral("Folder for the PNGs."), QStringLiteral("dir")},
        {QStringLiteral("qrc"), QStringLiteral("The qrc file to write; it lists the PNGs as images/<file>."), QStringLiteral("file")},
        {QStringLiteral("check"), QStringLiteral("Write nothing; fail when the PNGs or the qrc differ from the drawings.")},
        {QStringLiteral("preview-dir"), QStringLiteral("Also write review sheets into this folder."), QStringLiteral("dir")},
    });
    // process prints help and exits on --help, and also exits on unknown options.
    options.process(app);
    // QCommandLineParser has no notion of a required option, so the three are checked here.
    for (const char *required : {"svg-dir", "out-dir", "qrc"}) {
        if (!options.isSet(QString::fromLatin1(required))) {
            std::fprintf(stderr, "zedazur-render-artwork: --%s is required\n", required);
            return 2;
        }
    }

    // Every failure inside run arrives as an exception and is printed with the tool's prefix.
    try {
        return run(options);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "zedazur-render-artwork: %s\n", error.what());
        return 1;
    }
}
