#include "SecretStoreFactory.h"

#include "FileSecretStore.h"
#include "LibsecretSecretStore.h"

#include <cstdio>

namespace SecretStoreFactory {

std::unique_ptr<SecretStore> choose(const QString &fallbackFolder, const std::function<void(const QString &line)> &announce,
                                    std::chrono::milliseconds probeTimeout)
{
    QString whyNot;
    if (std::unique_ptr<SecretStore> service = LibsecretSecretStore::connect(probeTimeout, &whyNot)) {
        announce(QStringLiteral("SecretStore: using the Secret Service"));
        return service;
    }
    announce(QStringLiteral("SecretStore: no Secret Service (%1), storing secrets in %2").arg(whyNot.simplified(), fallbackFolder));
    return std::make_unique<FileSecretStore>(fallbackFolder);
}

SecretStore &processStore()
{
    // Never destroyed: other threads and late destructors may still use it,
    // and the Secret Service connection is torn down by the process's end.
    static SecretStore *const store = choose(FileSecretStore::defaultFolder(), [](const QString &line) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    }).release();
    return *store;
}

} // namespace SecretStoreFactory
