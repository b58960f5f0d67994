// A calendar-server password in the secret store, on every backend.
#include "ApplicationIdentifier.h"
#include "CalDAVPassword.h"
#include "SecretStoreBackends.h"

#include <gtest/gtest.h>

namespace {

class CalDAVPasswordTest : public SecretBackendTest
{
protected:
    CalDAVState::Account account(const QString &id) const
    {
        return {id, QStringLiteral("https://cal.example:8443/dav/"), QStringLiteral("민지"), false, {}};
    }
};

TEST_P(CalDAVPasswordTest, EachAccountKeepsItsOwnPasswordUntilRemoved)
{
    const CalDAVState::Account home = account(QStringLiteral("home")), work = account(QStringLiteral("work"));
    EXPECT_EQ(CalDAVPassword::load(*m_store, home), std::nullopt);
    CalDAVPassword::save(*m_store, home, QStringLiteral("첫 비밀번호"));
    CalDAVPassword::save(*m_store, work, QStringLiteral("work secret"));
    CalDAVPassword::save(*m_store, home, QStringLiteral("바꾼 비밀번호"));
    EXPECT_EQ(CalDAVPassword::load(*open(), home), QStringLiteral("바꾼 비밀번호")) << "as a later run sees it";
    EXPECT_EQ(CalDAVPassword::load(*m_store, work), QStringLiteral("work secret"));
    CalDAVPassword::remove(*m_store, home);
    EXPECT_EQ(CalDAVPassword::load(*m_store, home), std::nullopt);
    EXPECT_EQ(CalDAVPassword::load(*m_store, work), QStringLiteral("work secret"));
    EXPECT_NO_THROW(CalDAVPassword::remove(*m_store, home)) << "removing a missing one is fine";
}

TEST_P(CalDAVPasswordTest, TheItemNamesTheAccountForAKeyringBrowserButHoldsNoSecret)
{
    const SecretItemAttributes item = CalDAVPassword::item(account(QStringLiteral("home")));
    EXPECT_EQ(item.itemClass, SecretItemKind::genericPassword);
    EXPECT_EQ(item.service, ApplicationIdentifier::calendarServerService);
    EXPECT_EQ(item.account, QStringLiteral("home"));
    EXPECT_EQ(item.label, QStringLiteral("제다주르 캘린더 서버: 민지 @ https://cal.example:8443"));
}

INSTANTIATE_TEST_SUITE_P(Backends, CalDAVPasswordTest, testing::ValuesIn(SecretStoreBackends::reachable()), SecretStoreBackends::name);

} // namespace
