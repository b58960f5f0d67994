#pragma once

#include "DiagnosticSink.h"
#include "SecretStore.h"

#include <QString>

#include <chrono>
#include <memory>

// Chooses where secrets live: the desktop's Secret Service when one answers,
// else files in a private folder (see FileSecretStore).
namespace SecretStoreFactory {

// How long the Secret Service may take to answer before files are chosen.
inline constexpr std::chrono::milliseconds defaultProbeTimeout{5000};

// Asks the session's Secret Service, waiting at most `probeTimeout`, and
// falls back to a FileSecretStore on `fallbackFolder`. Reports the choice in
// one line through `diagnostics`: "SecretStore: using the Secret Service" or
// "SecretStore: no Secret Service (<reason>), storing secrets in <folder>".
std::unique_ptr<SecretStore> choose(const QString &fallbackFolder, const DiagnosticSink &diagnostics,
                                    std::chrono::milliseconds probeTimeout = defaultProbeTimeout);

// The store every part of this process uses: chosen by `choose` on the first
// call (which may block up to defaultProbeTimeout), with the fallback in
// FileSecretStore::defaultFolder() and the line sent to that first call's
// `diagnostics`. Safe to call from any thread; lives until the process ends.
SecretStore &processStore(const DiagnosticSink &diagnostics = writeStandardErrorLine);

} // namespace SecretStoreFactory
