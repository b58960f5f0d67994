#include "SecretStoreFactory.h"

#include "FileSecretStore.h"
#include "LibsecretSecretStore.h"

namespace SecretStoreFactory {

std::unique_ptr<SecretStore> choose(const QString &fallbackFolder, const DiagnosticSink &diagnostics,
                                    std::chrono::milliseconds probeTimeout)
{
    QString whyNot;
    if (std::unique_ptr<SecretStore> service = LibsecretSecretStore::connect(probeTimeout, &whyNot)) {
        diagnostics(QStringLiteral("SecretStore: using the Secret Service"));
        return service;
    }
    diagnostics(QStringLiteral("SecretStore: no Secret Service (%1), storing secrets in %2").arg(whyNot.simplified(), fallbackFolder));
    return std::make_unique<FileSecretStore>(fallbackFolder);
}

SecretStore &processStore(const DiagnosticSink &diagnostics)
{
    // Never destroyed: other threads and late destructors may still use it,
    // and the Secret Service connection is torn down by the process's end.
    static SecretStore *const store = choose(FileSecretStore::defaultFolder(), diagnostics).release();
    return *store;
}

} // namespace SecretStoreFactory
