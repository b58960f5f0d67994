#pragma once

// Runs a test suite on every secret-store backend this run can reach: always
// the file store in a fresh folder, and the Secret Service when the program
// runs under tests/with-secret-service.sh (a private bus and keyring of its
// own; see the SecretService ctest entries). Header-only: it is a
// GoogleTest fixture, and the support libraries stay free of GoogleTest.

#include "FileSecretStore.h"
#include "LibsecretSecretStore.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

enum class SecretBackend {
    files,
    secretService,
};

inline void PrintTo(SecretBackend backend, std::ostream *os)
{
    *os << (backend == SecretBackend::files ? "files" : "Secret Service");
}

namespace SecretStoreBackends {

// Set by the wrapper script to the address of the private bus it started.
inline constexpr const char *privateBusVariable = "ZEDAZUR_TEST_SECRET_SERVICE_BUS";
// Set by the wrapper script, with the reason, when it cannot start a Secret Service.
inline constexpr const char *unavailableVariable = "ZEDAZUR_SECRET_SERVICE_UNAVAILABLE";

inline bool underWrapper()
{
    return qEnvironmentVariableIsSet(privateBusVariable) || qEnvironmentVariableIsSet(unavailableVariable);
}

// The Secret Service cases exist only in runs of the wrapper, so a plain run
// lists no cases that could only skip.
inline std::vector<SecretBackend> reachable()
{
    if (underWrapper())
        return {SecretBackend::files, SecretBackend::secretService};
    return {SecretBackend::files};
}

inline std::string name(const testing::TestParamInfo<SecretBackend> &info)
{
    return info.param == SecretBackend::files ? "Files" : "SecretService";
}

// The bus this process talks to is the wrapper's own, never a desktop's.
inline bool onPrivateBus()
{
    const QByteArray expected = qgetenv(privateBusVariable);
    return !expected.isEmpty() && qgetenv("DBUS_SESSION_BUS_ADDRESS") == expected;
}

} // namespace SecretStoreBackends

// A fixture whose store starts empty on the backend of its parameter.
class SecretBackendTest : public testing::TestWithParam<SecretBackend>
{
protected:
    void SetUp() override
    {
        if (GetParam() == SecretBackend::secretService) {
            if (qEnvironmentVariableIsSet(SecretStoreBackends::unavailableVariable))
                GTEST_SKIP() << "No Secret Service to test against: "
                             << qgetenv(SecretStoreBackends::unavailableVariable).toStdString();
            ASSERT_TRUE(SecretStoreBackends::onPrivateBus()) << "refusing to clear a keyring that is not the test's own";
        }
        m_store = open();
        ASSERT_TRUE(m_store);
        if (GetParam() == SecretBackend::secretService) {
            // One keyring serves the whole run: start each case from nothing.
            for (const SecretItemKind kind : {SecretItemKind::genericPassword, SecretItemKind::key, SecretItemKind::certificate})
                m_store->remove({.itemClass = kind});
        }
    }

    // A new store object over the same items, as a later run would see them.
    std::unique_ptr<SecretStore> open() const
    {
        if (GetParam() == SecretBackend::files)
            return std::make_unique<FileSecretStore>(fileFolder());
        QString whyNot;
        std::unique_ptr<SecretStore> store = LibsecretSecretStore::connect(std::chrono::seconds(10), &whyNot);
        EXPECT_TRUE(store) << whyNot.toStdString();
        return store;
    }

    QString fileFolder() const { return m_folder.path(QStringLiteral("secrets")); }

    TestFolder m_folder;
    std::unique_ptr<SecretStore> m_store;
};
