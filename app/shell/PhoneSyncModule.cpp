#include "shell/PhoneSyncModule.h"

#include "ProgramModule.h"
#include "model/UnavailablePhoneSync.h"

namespace PhoneSyncModule {

std::unique_ptr<PhoneSync> make(const Context &context)
{
    QString error;
    const auto function = reinterpret_cast<Make>(ProgramModule::resolve(
        QStringLiteral(ZEDAZUR_PHONE_SYNC_MODULE_NAME), QStringLiteral(ZEDAZUR_PHONE_SYNC_MODULE_PATH), makeSymbol, &error));
    if (function) {
        if (PhoneSync *made = function(context, &error))
            return std::unique_ptr<PhoneSync>(made);
    }
    return std::make_unique<UnavailablePhoneSync>(error);
}

} // namespace PhoneSyncModule
