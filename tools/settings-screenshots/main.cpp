// Renders the settings window in the three themes, each with a phone paired
// and sync on, and again with a pairing code offered (its QR code beside
// it), to PNG files:
//   zedazur-settings-screenshots OUTPUT_FOLDER
// settings-<theme>.png and settings-<theme>-code.png show the window as it
// opens (590 × 680); settings-<theme>-page.png and
// settings-<theme>-code-page.png the whole scrolling page.
// settings-<theme>-code.txt holds the offered code and the certificate pin
// in hexadecimal, one per line, for checking the QR code. The pixel ratio is the platform's
// (QT_SCALE_FACTOR=2 renders at 2x). Nothing leaves this machine: the sync
// server listens on 127.0.0.1 only, and settings and secrets live in a
// temporary folder.
#include "AppearanceSettingsView.h"
#include "FileSecretStore.h"
#include "LocalSyncSecurity.h"
#include "MobileSyncManager.h"
#include "SettingsWindow.h"
#include "TodoAppearanceStore.h"
#include "TodoStore.h"

#include <QApplication>
#include <QDir>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

struct Scene {
    QTemporaryDir &scratch;
    TodoTheme theme;
    bool offersCode;
};

QString sceneName(const Scene &scene)
{
    return QStringLiteral("settings-") + rawValue(scene.theme) + (scene.offersCode ? QStringLiteral("-code") : QString());
}

// Renders one scene.
void render(const Scene &scene, const QString &output, const QString &suffix, FileSecretStore &secrets)
{
    const QString folder = scene.scratch.filePath(sceneName(scene));
    QDir().mkpath(folder);
    const auto settings = [&] { return std::make_unique<QSettings>(folder + QStringLiteral("/settings.conf"), QSettings::IniFormat); };
    TodoStore store{FileTodoRepository(folder + QStringLiteral("/todos.json"))};
    TodoAppearanceStore appearance(settings());
    appearance.setTheme(scene.theme);
    std::unique_ptr<QSettings> syncSettings = settings();
    syncSettings->setValue(MobileSyncManager::lastPairedDeviceNameKey, QStringLiteral("민지의 iPhone 15 Pro"));
    syncSettings->setValue(MobileSyncManager::lastPairedAtKey, QDateTime(QDate(2026, 12, 13), QTime(15, 4)));
    MobileSyncManagerOptions options;
    options.secretStore = &secrets;
    options.server.bindAddress = QStringLiteral("127.0.0.1");
    options.server.port = 0;
    MobileSyncManager manager(folder + QStringLiteral("/todos.json"), std::move(syncSettings), {}, std::move(options),
                              InstantClock::now, [](const QString &) {});
    manager.setEnabled(true);
    if (scene.offersCode)
        manager.beginPairing();

    SettingsWindow window(new AppearanceSettingsView(appearance, store, &manager, {}));
    window.show();
    QCoreApplication::processEvents();
    window.grab().save(QStringLiteral("%1/%2%3.png").arg(output, sceneName(scene), suffix));
    // The whole page: the window as tall as its content.
    window.setFixedSize(SettingsWindow::contentSize.width(), window.view().scrollArea().widget()->sizeHint().height());
    QCoreApplication::processEvents();
    window.grab().save(QStringLiteral("%1/%2-page%3.png").arg(output, sceneName(scene), suffix));
    if (const std::optional<MobileSyncPairingCode> &code = manager.pairingCode()) {
        QFile file(QStringLiteral("%1/%2%3.txt").arg(output, sceneName(scene), suffix));
        if (file.open(QIODevice::WriteOnly)) {
            file.write((code->value + u'\n' +
                        LocalSyncSecurity::hexadecimalCertificatePin(manager.tlsIdentity()->certificatePin) + u'\n')
                           .toUtf8());
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toLocal8Bit());
    FileSecretStore secrets(scratch.filePath(QStringLiteral("secrets")));

    const double ratio = application.devicePixelRatio();
    const QString suffix = ratio == 1 ? QString() : QStringLiteral("@%1x").arg(ratio);
    for (TodoTheme theme : allTodoThemes) {
        for (bool offersCode : {false, true})
            render({scratch, theme, offersCode}, output, suffix, secrets);
    }
    QTextStream(stdout) << output << '\n';
    return 0;
}
