#include "ui/AppResources.h"

#include <QtGlobal>

#include <mutex>

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void registerResources()
{
    Q_INIT_RESOURCE(artwork);
    Q_INIT_RESOURCE(icons);
}

void registerAppResources()
{
    static std::once_flag once;
    std::call_once(once, registerResources);
}
