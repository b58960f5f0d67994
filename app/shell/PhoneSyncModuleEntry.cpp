// The phone-sync module's entry point (PhoneSyncModule.h); the only symbol
// the module exports.
#include "MobileSyncManager.h"
#include "shell/MobileSyncPhoneSync.h"
#include "shell/PhoneSyncModule.h"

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
