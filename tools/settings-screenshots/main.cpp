// Renders the settings window in the three themes, each with a phone paired
// and sync on, and again with a pairing code offered (its QR code beside
// it), to PNG files:
//   zedazur-settings-screenshots OUTPUT_FOLDER
// settings-<theme>.png and settings-<theme>-code.png show the window as it
// opens (590 × 680); settings-<theme>-page.png and
// settings-<theme>-code-page.png the whole scrolling page.
// settings-<theme>-caldav-<step>.png show the window scrolled to the
// calendar-server block at each step (form, lists, synced), with made-up
// statuses: no server is asked.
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
#include "StandInCalendarServerSync.h"
#include "model/TodoAppearanceStore.h"
#include "model/TodoStore.h"
#include "settings/AppearanceSettingsView.h"
#include "settings/CalendarServerBlock.h"
#include "settings/SettingsWindow.h"
#include "shell/MobileSyncPhoneSync.h"
#include "shell/TrayMenu.h"
#include "ui/PlannerStyle.h"
#include "ui/PopupLook.h"

#include <QCheckBox>
#include <QLineEdit>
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
    SettingsWindow window(new AppearanceSettingsView(stores.appearance, stores.store, &phoneSync, nullptr, reminders, {}));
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

// The calendar block's steps, with long Korean names.
QList<std::pair<QString, CalDAVStatus>> calendarSteps()
{
    const CalDAVState::Account account{QStringLiteral("id"), QStringLiteral("https://dav.example.com/remote.php/dav/"),
                                       QStringLiteral("minji.kim"), false, {}};
    const CalDAVState::List family{QStringLiteral("https://dav.example.com/calendars/minji/family/"),
                                   QStringLiteral("우리 가족이 함께 쓰는 주말 장보기와 집안일 할 일 목록")};
    const CalDAVState::List work{QStringLiteral("https://dav.example.com/calendars/minji/work/"), QStringLiteral("회사")};
    CalDAVStatus form{.loaded = true};
    form.setupError = QStringLiteral("서버 인증서를 믿을 수 없어요");
    form.refusedCertificate = QStringLiteral("3F9A0C1B7E5D2A4869B0C3D1E2F4A5B6C7D8E9F00112233445566778899AABBC");
    CalDAVStatus lists{.loaded = true, .account = account};
    lists.lists = {family, work};
    CalDAVStatus synced{.loaded = true, .account = account, .list = family};
    synced.lastSyncAt = InstantClock::fromDateTime(QDateTime(QDate(2026, 12, 13), QTime(15, 4)));
    synced.lastError = QStringLiteral("서버에 연결할 수 없어요");
    return {{QStringLiteral("form"), form}, {QStringLiteral("lists"), lists}, {QStringLiteral("synced"), synced}};
}

// The window scrolled to the calendar block at each step.
void renderCalendarSteps(TodoTheme theme, const ScreenshotSession &session)
{
    for (const auto &[step, status] : calendarSteps()) {
        const QString name = QStringLiteral("settings-") + rawValue(theme) + QStringLiteral("-caldav-") + step;
        SceneStores stores(session.scratchPath(name), theme);
        StandInCalendarServerSync sync(status);
        ReminderSettings reminders(stores.appearance.defaults());
        SettingsWindow window(new AppearanceSettingsView(stores.appearance, stores.store, nullptr, &sync, reminders, {}));
        CalendarServerBlock &block = *window.view().calendarBlock();
        block.serverField().setText(QStringLiteral("https://dav.example.com/"));
        block.userField().setText(QStringLiteral("minji.kim"));
        block.passwordField().setText(QStringLiteral("app-password"));
        block.findChild<QCheckBox *>()->setChecked(step == QStringLiteral("form"));
        window.show();
        QCoreApplication::processEvents();
        window.view().scrollArea().ensureWidgetVisible(&block, 0, 0);
        QCoreApplication::processEvents();
        window.grab().save(session.file(name));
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
        renderCalendarSteps(theme, session);
        renderMenu(theme, session.file(QStringLiteral("menu-") + rawValue(theme)));
    }
    QTextStream(stdout) << session.output() << '\n';
    return 0;
}
