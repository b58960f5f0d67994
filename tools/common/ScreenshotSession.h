#pragma once

// What every screenshot tool starts with: an offscreen application, the
// output folder named on the command line, and scratch data and settings
// folders so nothing of the user's is read or changed. The pixel ratio is
// the platform's (QT_SCALE_FACTOR=2 renders at 2x) and names the files.
#include "model/TodoAppearanceStore.h"
#include "model/TodoStore.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <memory>

class ScreenshotSession
{
public:
    ScreenshotSession(int &argc, char **argv)
        : m_application(argc, argv)
    {
        if (argc != 2) {
            std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
            return;
        }
        m_output = QString::fromLocal8Bit(argv[1]);
        QDir().mkpath(m_output);
        qputenv("XDG_DATA_HOME", scratchPath(QStringLiteral("data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", scratchPath(QStringLiteral("config")).toLocal8Bit());
    }

    // False after a usage error (already printed); main returns 2.
    bool isReady() const { return !m_output.isEmpty(); }

    const QString &output() const { return m_output; }
    double pixelRatio() const { return m_application.devicePixelRatio(); }
    // "" at scale 1, "@2x" at scale 2.
    QString suffix() const { return pixelRatio() == 1 ? QString() : QStringLiteral("@%1x").arg(pixelRatio()); }
    // OUTPUT_FOLDER/name[@2x].extension
    QString file(const QString &name, const QString &extension = QStringLiteral("png")) const
    {
        return QStringLiteral("%1/%2%3.%4").arg(m_output, name, suffix(), extension);
    }
    QString scratchPath(const QString &name) const { return m_scratch.filePath(name); }

    // The picture framed on a neutral grey, so translucent edges show.
    static QImage onBackdrop(const QImage &picture)
    {
        QImage framed(picture.size() + QSize(32, 32) * picture.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
        framed.setDevicePixelRatio(picture.devicePixelRatio());
        framed.fill(backdropColor());
        QPainter painter(&framed);
        painter.drawImage(QPointF(16, 16), picture);
        return framed;
    }
    static QColor backdropColor() { return QColor(0x8a, 0x9b, 0xb4); }

private:
    // Set before the application exists, which is when Qt reads it.
    struct OffscreenPlatform {
        OffscreenPlatform() { qputenv("QT_QPA_PLATFORM", "offscreen"); }
    } m_platform;
    QApplication m_application;
    QTemporaryDir m_scratch;
    QString m_output;
};

// What one scene is drawn from, in a scratch folder of its own so that no
// scene sees another's: the todo file "todos.json" and the settings
// "settings.conf" there, the look in `theme`. `beforeLoading` may write the
// todo file before the store reads it.
struct SceneStores {
    explicit SceneStores(const QString &folder, TodoTheme theme,
                         const std::function<void(const QString &todoFile)> &beforeLoading = {})
        : folder(folder), store(FileTodoRepository(preparedTodoFile(folder, beforeLoading))), appearance(settings())
    {
        appearance.setTheme(theme);
    }

    // Another handle on the scene's settings.
    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(folder + QStringLiteral("/settings.conf"), QSettings::IniFormat);
    }

    const QString folder;
    TodoStore store;
    TodoAppearanceStore appearance;

private:
    // The folder made, and its todo file as `beforeLoading` leaves it.
    static QString preparedTodoFile(const QString &folder, const std::function<void(const QString &)> &beforeLoading)
    {
        QDir().mkpath(folder);
        const QString todoFile = folder + QStringLiteral("/todos.json");
        if (beforeLoading)
            beforeLoading(todoFile);
        return todoFile;
    }
};
