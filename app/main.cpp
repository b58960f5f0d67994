#include "DiagnosticSink.h"
#include "shell/AppDelegate.h"
#include "shell/FontConfigWarmUp.h"
#include "shell/LaunchEnvironment.h"
#include "shell/PhoneSyncModule.h"
#include "shell/QtTranslations.h"
#include "shell/SingleInstance.h"
#include "shell/WidgetController.h"
#include "ui/AppResources.h"
#include "widget/WidgetView.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // Decided before the application object: a platform plugin that cannot
    // reach a display aborts the process.
    const LaunchEnvironment::DisplayChoice display = LaunchEnvironment::displayChoice();
    if (display.failure) {
        writeStandardErrorLine(*display.failure);
        return 1;
    }
    if (display.platform)
        qputenv("QT_QPA_PLATFORM", *display.platform);

    // The desktop's own file chooser where a portal shows one.
    if (const std::optional<QByteArray> theme = LaunchEnvironment::platformTheme(QLibraryInfo::path(QLibraryInfo::PluginsPath)))
        qputenv("QT_QPA_PLATFORMTHEME", *theme);

    const FontConfigWarmUp fontConfig;
    QApplication application(argc, argv);
    QTranslator qtTranslations;
    installKoreanQtTranslations(application, qtTranslations);
    // The settings file: ~/.config/Razozori/Razozori.conf.
    QApplication::setOrganizationName(QStringLiteral("Razozori"));
    QApplication::setApplicationName(QStringLiteral("Razozori"));
    // Ties the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("app.zedazur"));
    registerAppResources();
    // The program lives in its widget and tray item; hiding every window
    // does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // A second start hands over to the running program and ends here.
    SingleInstance instance;
    if (!instance.claim())
        return 0;

    AppDelegate delegate([&instance](TodoStore &store) -> std::unique_ptr<QObject> {
        WidgetController::Options options;
        options.bubblePictures = BubblePictureCache::inUserCacheFolder();
        options.makeMobileSync = [](const WidgetController::MobileSyncContext &context) {
            PhoneSyncModule::Context moduleContext{.filePath = context.filePath,
                                                   .onTodosWritten = context.onTodosWritten,
                                                   .listenAt = LaunchEnvironment::syncListenAddress()};
            return PhoneSyncModule::make(moduleContext);
        };
        options.makeCalendarServerSync = [](const WidgetController::CalendarServerSyncContext &context) {
            return PhoneSyncModule::makeCalendar({.filePath = context.filePath, .onTodoFileWritten = context.onTodoFileWritten},
                                                 writeStandardErrorLine);
        };
        std::unique_ptr<WidgetController> controller = WidgetController::launch(store, std::move(options));
        // The widget is a tool window without a taskbar entry: the icon, whose
        // SVG engine is a plugin, can wait until after its first frame.
        QObject::connect(
            &controller->widgetWindow(), &WidgetView::firstFramePainted, controller.get(),
            [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/app.zedazur.svg"))); }, Qt::QueuedConnection);
        QObject::connect(&instance, &SingleInstance::activationRequested, controller.get(),
                         &WidgetController::comeForward);
        return controller;
    });
    delegate.applicationDidFinishLaunching();
    QApplication::exec();
    return 0;
}
