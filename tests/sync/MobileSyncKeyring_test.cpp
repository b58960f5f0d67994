// The connection token in the secret store: its item, the length rules and
// the Korean failure texts of saving, loading and deleting.
#include "MobileSyncKeyring.h"

#include "ApplicationIdentifier.h"
#include "FaultySecretStore.h"
#include "FileSecretStore.h"
#include "SecretStoreBackends.h"
#include "TodoTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Shorthand for the notAvailable status; the expected texts further down show it as (107), and the
// deletion case checks it again through error.status().
constexpr std::int32_t unavailable = SecretStatus::notAvailable;

// Gives a fault that answers `status` only when the attempted operation equals `operation` and the
// item's account is the token's "mac-auth-token". Every other call answers success, so passing
// success yields a fault that never fires.
FaultySecretStore::Fault failingOnToken(Operation operation, std::int32_t status)
{
    // Captures by value because the returned fault outlives this function's parameters; a
    // by-reference capture would read dead arguments.
    return [=](Operation attempted, const SecretItemAttributes &item) {
        return attempted == operation && item.account == QStringLiteral("mac-auth-token") ? status
                                                                                          : SecretStatus::success;
    };
}

// Members are built in declaration order, so `folder` exists before `files` takes a path inside
// it; each case starts with an empty store.
class MobileSyncKeyringTest : public testing::Test
{
protected:
    TestFolder folder;
    FileSecretStore files{folder.path(QStringLiteral("secrets"))};
};

TEST_F(MobileSyncKeyringTest, TheTokenIsAGenericPasswordOfTheSyncService)
{
    // The item is named by the sync service and the account "mac-auth-token".
    const SecretItemAttributes item = MobileSyncKeyring::tokenItem();
    EXPECT_EQ(item.itemClass, SecretItemKind::genericPassword);
    EXPECT_EQ(item.service, QStringLiteral("app.zedazur.zedazur.mobile-sync"));
    // Checking both the literal and the shared constant fails the test if either one changes
    // without the other.
    EXPECT_EQ(item.service, ApplicationIdentifier::mobileSyncService);
    EXPECT_EQ(item.account, QStringLiteral("mac-auth-token"));
}

// Runs on each backend SecretStoreBackends::reachable lists, with a store that SetUp empties
// first.
class MobileSyncKeyringBackendTest : public SecretBackendTest
{
};

TEST_P(MobileSyncKeyringBackendTest, SavingAddsThenUpdatesAndDeletingTwiceIsFine)
{
    // A first save adds the item, a second replaces it; deleting a missing token succeeds.
    SecretStore &store = *m_store;
    MobileSyncKeyring::saveToken(store, QStringLiteral("first"));
    EXPECT_EQ(MobileSyncKeyring::loadToken(store), QStringLiteral("first"));
    MobileSyncKeyring::saveToken(store, QStringLiteral("second"));
    // open() builds a new store object over the same items, so this proves the update reached
    // storage and not just this object.
    EXPECT_EQ(MobileSyncKeyring::loadToken(*open()), QStringLiteral("second")) << "as a later run sees it";
    // The raw read shows the token is kept as its plain bytes, with no wrapping.
    EXPECT_EQ(store.copyMatching(MobileSyncKeyring::tokenItem()).value, QByteArray("second"));
    MobileSyncKeyring::deleteToken(store);
    EXPECT_EQ(MobileSyncKeyring::loadToken(store), std::nullopt);
    // The token is already gone, yet deleting again must not throw because "not found" counts as
    // done.
    EXPECT_NO_THROW(MobileSyncKeyring::deleteToken(store));
}

INSTANTIATE_TEST_SUITE_P(Backends, MobileSyncKeyringBackendTest, testing::ValuesIn(SecretStoreBackends::reachable()),
                         SecretStoreBackends::name);

TEST_F(MobileSyncKeyringTest, SaveFailuresNameTheirOperationAndStatus)
{
    // Each failing step gives the exact Korean text with its status.
    const struct {
        const char *name;
        // The length rule counts UTF-8 bytes, not characters: 342 copies of '가' at 3 bytes each
        // are 1026 bytes, over the limit though far fewer than 1024 characters.
        QString token;
        FaultySecretStore::Fault fault;
        // Whether any call reached the store through the wrapper. It is false for the three length
        // rows, whose faults answer success anyway, so only the length check can have refused them
        // before the store was used.
        bool storeTouched;
        QString text;
    } rows[] = {
        {"empty token", QString(), failingOnToken(Operation::add, SecretStatus::success), false,
         QStringLiteral("이 컴퓨터의 연결 토큰을 키링에 저장하지 못했습니다 (22).")},
        {"1025-byte token", QString(1025, u'a'), failingOnToken(Operation::add, SecretStatus::success), false,
         QStringLiteral("이 컴퓨터의 연결 토큰을 키링에 저장하지 못했습니다 (22).")},
        {"342 characters but 1026 UTF-8 bytes", QString(342, u'가'), failingOnToken(Operation::add, SecretStatus::success),
         false, QStringLiteral("이 컴퓨터의 연결 토큰을 키링에 저장하지 못했습니다 (22).")},
        {"update fails", QStringLiteral("token"), failingOnToken(Operation::update, unavailable), true,
         QStringLiteral("이 컴퓨터의 연결 토큰을 키링에서 갱신하지 못했습니다 (107).")},
        {"add fails", QStringLiteral("token"), failingOnToken(Operation::add, SecretStatus::ioError), true,
         QStringLiteral("이 컴퓨터의 연결 토큰을 키링에 저장하지 못했습니다 (5).")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh wrapper per row keeps changes() limited to this row's calls.
        FaultySecretStore store(files, row.fault);
        try {
            MobileSyncKeyring::saveToken(store, row.token);
            ADD_FAILURE() << "saved";
        } catch (const MobileSyncKeyringError &error) {
            EXPECT_EQ(error.localizedDescription(), row.text);
        }
        EXPECT_EQ(!store.changes().isEmpty(), row.storeTouched);
        // Reading `files` directly, past the wrapper, shows no failing row left a token behind.
        EXPECT_EQ(MobileSyncKeyring::loadToken(files), std::nullopt);
    }
}

TEST_F(MobileSyncKeyringTest, ATokenOf1024BytesIsStored)
{
    // The limit is inclusive.
    const QString token(1024, u'x');
    // 1024 'x' characters are exactly 1024 bytes, the largest size accepted.
    MobileSyncKeyring::saveToken(files, token);
    EXPECT_EQ(MobileSyncKeyring::loadToken(files), token);
}

TEST_F(MobileSyncKeyringTest, LoadingGivesNothingForUnusableValues)
{
    // Stored bytes that are not a usable token load as no token.
    const struct {
        const char *name;
        QByteArray stored;
    } rows[] = {
        {"empty", QByteArray()},
        {"1025 bytes", QByteArray(1025, 'a')},
        {"not UTF-8", QByteArray("\xff\xfe token")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Adding over an existing item answers duplicate, so the previous row's value is removed
        // first or the ASSERT below would fail.
        files.remove(MobileSyncKeyring::tokenItem());
        // Writing through `files.add` skips saveToken's checks, so values saveToken would refuse
        // can still be stored.
        ASSERT_EQ(files.add(MobileSyncKeyring::tokenItem(), row.stored), SecretStatus::success);
        EXPECT_EQ(MobileSyncKeyring::loadToken(files), std::nullopt);
    }
    // The fault acts only on calls made through `failing`, so the save to `files` below succeeds
    // and a valid token is really stored.
    FaultySecretStore failing(files, failingOnToken(Operation::copyMatching, unavailable));
    MobileSyncKeyring::saveToken(files, QStringLiteral("good"));
    // A read failure does not throw; loading gives no token just as for a missing item.
    EXPECT_EQ(MobileSyncKeyring::loadToken(failing), std::nullopt) << "a failing store";
}

TEST_F(MobileSyncKeyringTest, DeleteFailureOtherThanNotFoundIsReported)
{
    // Only success and "not found" are fine when deleting.
    MobileSyncKeyring::saveToken(files, QStringLiteral("token"));
    FaultySecretStore store(files, failingOnToken(Operation::remove, unavailable));
    try {
        MobileSyncKeyring::deleteToken(store);
        ADD_FAILURE() << "deleted";
    } catch (const MobileSyncKeyringError &error) {
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("이 컴퓨터의 연결 토큰을 키링에서 삭제하지 못했습니다 (107)."));
        EXPECT_EQ(error.status(), unavailable);
    }
    // The refused deletion left the stored token untouched.
    EXPECT_EQ(MobileSyncKeyring::loadToken(files), QStringLiteral("token"));
}

} // namespace
