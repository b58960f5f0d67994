// The phone-sync module's entry points (PhoneSyncModule.h); the only symbols
// the module exports.
#include "CalDAVSyncService.h"
#include "MobileSyncManager.h"
#include "shell/MobileSyncPhoneSync.h"
#include "shell/PhoneSyncModule.h"
#include "shell/ServiceCalendarServerSync.h"

#include <exception>

extern "C" __attribute__((visibility("default"))) PhoneSync *zedazurMakePhoneSync(const PhoneSyncModule::Context &context,
                                                                                   QString *error)
{
    // The module has its own copy of the core library; its todo-file work
    // must take the program's process lock.
    FileSystem::shareSystem(*context.files);
    try {
        MobileSyncManagerOptions options;
        if (context.listenAt) {
            options.server.bindAddress = context.listenAt->host;
            options.server.port = context.listenAt->port;
        }
        return new MobileSyncPhoneSync(
            std::make_unique<MobileSyncManager>(context.filePath, nullptr, context.onTodosWritten, std::move(options)));
    } catch (const std::exception &failure) {
        *error = QString::fromUtf8(failure.what());
        return nullptr;
    }
}

extern "C" __attribute__((visibility("default"))) CalendarServerSync *
zedazurMakeCalendarServerSync(const PhoneSyncModule::CalendarContext &context, QString *error)
{
    FileSystem::shareSystem(*context.files);
    try {
        return new ServiceCalendarServerSync(std::make_unique<CalDAVSyncService>(context.filePath),
                                             context.onTodoFileWritten);
    } catch (const std::exception &failure) {
        *error = QString::fromUtf8(failure.what());
        return nullptr;
    }
}
