#include "settings/LocalDataDeletion.h"

#include "ReminderLedger.h"
#include "model/BubblePictureCache.h"
#include "model/PhoneSync.h"
#include "model/TodoAppearanceStore.h"
#include "model/TodoStore.h"

#include <exception>

namespace LocalDataDeletion {

Steps stepsFor(TodoStore &store, TodoAppearanceStore &appearance, PhoneSync *mobileSync)
{
    return Steps{
        .deleteTodos =
            [&store] {
                store.deleteAllLocalData();
                // What reminders this computer delivered names todos too.
                store.repository().fileSystem().removeIfExists(ReminderLedger::pathFor(store.repository().filePath()));
            },
        .deleteAppearance =
            [&appearance] {
                appearance.deleteAllLocalData();
                // A kept bubble can name a todo.
                BubblePictureCache::inUserCacheFolder().clear();
            },
        .deleteMobileSync = [mobileSync] { if (mobileSync) mobileSync->deleteAllLocalData(); },
        .forgetPlannerSection =
            [&appearance] {
                appearance.defaults().remove(plannerSectionSettingsKey);
                appearance.defaults().sync();
            },
    };
}

Outcome run(const Steps &steps)
{
    for (const std::function<void()> &failingStep : {steps.deleteTodos, steps.deleteAppearance}) {
        try {
            failingStep();
        } catch (const std::exception &error) {
            return {.errorMessage = QString::fromUtf8(error.what()), .completionMessage = std::nullopt};
        }
    }
    steps.deleteMobileSync();
    steps.forgetPlannerSection();
    return {.errorMessage = std::nullopt, .completionMessage = completionText};
}

} // namespace LocalDataDeletion
