#include "AppDelegate.h"
#include "LaunchEnvironment.h"
#include "MobileSyncManager.h"
#include "DiagnosticSink.h"
#include "WidgetController.h"

#include <QApplication>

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

    QApplication application(argc, argv);
    // The settings file: ~/.config/Razozori/Razozori.conf.
    QApplication::setOrganizationName(QStringLiteral("Razozori"));
    QApplication::setApplicationName(QStringLiteral("Razozori"));
    // The program lives in its widget and tray item; hiding every window
    // does not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate([](TodoStore &store) -> std::unique_ptr<QObject> {
        WidgetController::Options options;
        options.makeMobileSync = [](const WidgetController::MobileSyncContext &context) -> std::unique_ptr<QObject> {
            return std::make_unique<MobileSyncManager>(context.fileURL, nullptr, context.onTodosWritten);
        };
        return WidgetController::launch(store, std::move(options));
    });
    delegate.applicationDidFinishLaunching();
    QApplication::exec();
    return 0;
}
