// Renders the settings window in the three themes, each with a phone paired
// and sync on, and again with a pairing code offered (its QR code beside
// it), to PNG files:
//   zedazur-settings-screenshots OUTPUT_FOLDER
// settings-<theme>.png and settings-<theme>-code.png show the window as it
// opens (590 × 680); settings-<theme>-page.png and
// settings-<theme>-code-page.png the whole scrolling page.
// settings-<theme>-confirm.png the confirmation before deleting all local
// data, menu-<theme>.png the tray's menu.
// settings-<theme>-code.txt holds the offered code and the certificate pin
// in hexadecimal, one per line, for checking the QR code. The pixel ratio is the platform's
// (QT_SCALE_FACTOR=2 renders at 2x). Nothing leaves this machine: the sync
// server listens on 127.0.0.1 only, and settings and secrets live in a
// temporary folder.
#include "FileSecretStore.h"
#include "LocalSyncSecurity.h"
#include "MobileSyncManager.h"
#include "ScreenshotSession.h"
#include "model/ReminderSettings.h"
#include "model/TodoAppearanceStore.h"
#include "model/TodoStore.h"
#include "settings/AppearanceSettingsView.h"
#include "settings/SettingsWindow.h"
#include "shell/MobileSyncPhoneSync.h"
#include "shell/TrayMenu.h"
#include "ui/PlannerStyle.h"
#include "ui/PopupLook.h"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTextStream>

namespace {

struct Scene {
    TodoTheme theme;
    bool offersCode;
};

QString sceneName(const Scene &scene)
{
    return QStringLiteral("settings-") + rawValue(scene.theme) + (scene.offersCode ? QStringLiteral("-code") : QString());
}

// The confirmation "모든 로컬 데이터 삭제" asks for, as it opens over `window`.
void renderConfirmation(QWidget &window, const QString &file)
{
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("모든 로컬 데이터 삭제"))
            button->click();
    }
    QCoreApplication::processEvents();
    if (auto *confirmation = window.findChild<QMessageBox *>()) {
        confirmation->grab().save(file);
        confirmation->reject();
    }
}

// The tray's menu in the scene's theme.
void renderMenu(TodoTheme theme, const QString &file)
{
    TrayMenu menu({.openPlanner = [] {}, .openWeek = [] {}, .openSettings = [] {}, .quit = [] {}});
    applyPopupLook(menu, PlannerStyle::of(theme, TodoPlannerScale::full));
    menu.popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    menu.grab().save(file);
    menu.hide();
}

// Renders one scene.
void render(const Scene &scene, const ScreenshotSession &session, FileSecretStore &secrets)
{
    SceneStores stores(session.scratchPath(sceneName(scene)), scene.theme);
    std::unique_ptr<QSettings> syncSettings = stores.settings();
    syncSettings->setValue(MobileSyncManager::lastPairedDeviceNameKey, QStringLiteral("민지의 iPhone 15 Pro"));
    syncSettings->setValue(MobileSyncManager::lastPairedAtKey, QDateTime(QDate(2026, 12, 13), QTime(15, 4)));
    MobileSyncManagerOptions options;
    options.secretStore = &secrets;
    options.server.bindAddress = QStringLiteral("127.0.0.1");
    options.server.port = 0;
    MobileSyncManager manager(stores.store.repository().filePath(), std::move(syncSettings), {}, std::move(options),
                              InstantClock::now, [](const QString &) {});
    manager.setEnabled(true);
    if (scene.offersCode)
        manager.beginPairing();

    MobileSyncPhoneSync phoneSync(manager);
    ReminderSettings reminders(stores.appearance.defaults());
    SettingsWindow window(new AppearanceSettingsView(stores.appearance, stores.store, &phoneSync, reminders, {}));
    window.show();
    QCoreApplication::processEvents();
    window.grab().save(session.file(sceneName(scene)));
    if (!scene.offersCode)
        renderConfirmation(window, session.file(sceneName(scene) + QStringLiteral("-confirm")));
    // The whole page: the window as tall as its content.
    window.setFixedSize(SettingsWindow::contentSize.width(), window.view().scrollArea().widget()->sizeHint().height());
    QCoreApplication::processEvents();
    window.grab().save(session.file(sceneName(scene) + QStringLiteral("-page")));
    if (const std::optional<MobileSyncPairingCode> &code = manager.pairingCode()) {
        QFile file(session.file(sceneName(scene), QStringLiteral("txt")));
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
    ScreenshotSession session(argc, argv);
    if (!session.isReady())
        return 2;
    FileSecretStore secrets(session.scratchPath(QStringLiteral("secrets")));
    for (TodoTheme theme : allTodoThemes) {
        for (bool offersCode : {false, true})
            render({theme, offersCode}, session, secrets);
        renderMenu(theme, session.file(QStringLiteral("menu-") + rawValue(theme)));
    }
    QTextStream(stdout) << session.output() << '\n';
    return 0;
}
