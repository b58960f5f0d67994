// Deleting all local data from the settings: with real stores on the test's
// own folders, each step failing in turn stops the sequence there, leaves
// every later store as it was and reports the failing step's own text.
#include "settings/LocalDataDeletion.h"

#include "FaultyFileSystem.h"
#include "FileSecretStore.h"
#include "MobileSyncCredentials.h"
#include "MobileSyncManager.h"
#include "PosixError.h"
#include "ReminderLedger.h"
#include "WidgetTestSupport.h"
#include "model/BubblePictureCache.h"
#include "model/TodoAppearanceStore.h"
#include "model/TodoStore.h"
#include "shell/MobileSyncPhoneSync.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Which step a case makes fail; none lets the whole sequence run to its end.
enum class Failing { none, todos, appearance };

// The program's stores on a folder of their own: todos, a night theme with a
// picture, sync on with a paired phone, and a remembered planner section.
struct Stores {
    // Fills every store so that all four Kept checks hold before deletion, which the test asserts
    // before it runs anything.
    Stores()
    {
        store.add(QStringLiteral("보고서 쓰기"), TodoCategory::today, std::nullopt, std::nullopt, 0, TodoOrigin::manual());
        appearance.setTheme(TodoTheme::night);
        QImage picture(8, 8, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        // Saved to a file first because importCharacter takes a path, not an image.
        picture.save(folder.path(QStringLiteral("pose.png")));
        appearance.importCharacter(TodoCharacterState::busy, folder.path(QStringLiteral("pose.png")));
        appearance.defaults().setValue(plannerSectionSettingsKey, QStringLiteral("week"));
        manager->setEnabled(true);
        // Keeps one bubble so that the cache folder exists, which appearanceKept checks for.
        bubbles.keep({QStringLiteral("다음: "), QStringLiteral("보고서 쓰기"), {}}, Qt::red, true, picture);
        ReminderLedger::startingAt(0).save(ReminderLedger::pathFor(folder.todoFile()));
    }

    // Each call opens a new QSettings on the same INI file in the test folder, so the checks read
    // the file the stores write to.
    std::unique_ptr<QSettings> settings() const
    {
        return std::make_unique<QSettings>(folder.path(QStringLiteral("settings.conf")), QSettings::IniFormat);
    }
    std::unique_ptr<MobileSyncManager> makeManager()
    {
        MobileSyncManagerOptions options;
        options.secretStore = &secrets;
        options.server.bindAddress = QStringLiteral("127.0.0.1");
        options.server.port = 0;
        std::unique_ptr<QSettings> syncSettings = settings();
        // Written before the manager takes these settings, so syncKept finds a paired device name
        // without any real pairing.
        syncSettings->setValue(MobileSyncManager::lastPairedDeviceNameKey, QStringLiteral("민지의 iPhone"));
        return std::make_unique<MobileSyncManager>(store.repository().filePath(), std::move(syncSettings), nullptr,
                                                   options, InstantClock::now, [](const QString &) {});
    }

    bool todosKept() const
    {
        return QFile::exists(folder.todoFile()) && !store.state().items.isEmpty() &&
               QFile::exists(ReminderLedger::pathFor(folder.todoFile()));
    }
    bool appearanceKept() const
    {
        return appearance.theme() == TodoTheme::night &&
               appearance.customCharacterImages().contains(TodoCharacterState::busy) &&
               QFile::exists(appearance.customCharacterFilePath(TodoCharacterState::busy)) &&
               QFile::exists(bubbles.folder());
    }
    bool syncKept() const
    {
        // Sync counts as kept only while all four hold: it is enabled, there is a paired device
        // name, a token is stored and the enabled key is in the settings file.
        return manager->isEnabled() && manager->lastPairedDeviceName() && manager->credentials()->token() &&
               settings()->contains(MobileSyncManager::enabledKey);
    }
    bool sectionKept() const { return settings()->contains(plannerSectionSettingsKey); }

    // Members are built in declaration order, and later ones use earlier ones. The bubbles
    // initializer first redirects user folders into folder, store uses files, and makeManager
    // reads store and secrets. Moving a member above what it uses breaks construction.
    ScopedEnvironment environment;
    TestFolder folder;
    // Where the program keeps its first bubbles, under the redirected cache folder.
    const BubblePictureCache bubbles = (redirectUserFolders(environment, folder), BubblePictureCache::inUserCacheFolder());
    FaultyFileSystem files;
    TodoStore store{FileTodoRepository(folder.todoFile(), files)};
    TodoAppearanceStore appearance{settings()};
    FileSecretStore secrets{folder.path(QStringLiteral("secrets"))};
    std::unique_ptr<MobileSyncManager> manager = makeManager();
    // Holds the manager it is given, so it must be declared after manager.
    MobileSyncPhoneSync phoneSync{*manager};
};

class LocalDataDeletionTest : public ::testing::Test
{
protected:
    void SetUp() override { offscreenWidgetApplication(); }
};

TEST_F(LocalDataDeletionTest, EachFailureStopsTheSequenceAndLeavesTheLaterStoresAlone)
{
    // The text thrown by the replaced appearance step; the outcome must carry it unchanged as its
    // error.
    const QString appearanceFailure = QStringLiteral("Appearance 폴더를 지우지 못했습니다: Device or resource busy");
    const struct {
        Failing failing;
        bool todos, appearance, sync, section;
    } cases[] = {
        {Failing::todos, true, true, true, true},
        {Failing::appearance, false, true, true, true},
        {Failing::none, false, false, false, false},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(int(testCase.failing));
        // A new Stores for each case, so every run starts from full stores rather than from what
        // the previous case deleted.
        Stores stores;
        ASSERT_TRUE(stores.todosKept() && stores.appearanceKept() && stores.syncKept() && stores.sectionKept());
        stores.files.setFault(testCase.failing == Failing::todos
                           ? FaultyFileSystem::failingAt(FaultyFileSystem::Operation::remove, 1, EACCES)
                           : FaultyFileSystem::Fault());
        // The real steps for these stores; only the appearance case then swaps one of them out.
        LocalDataDeletion::Steps steps = LocalDataDeletion::stepsFor(stores.store, stores.appearance, &stores.phoneSync);
        // The replacement throws a PosixError, which checks that run stops there and reports its
        // text.
        if (testCase.failing == Failing::appearance)
            steps.deleteAppearance = [&] { throw PosixError(EBUSY, appearanceFailure); };

        const LocalDataDeletion::Outcome outcome = LocalDataDeletion::run(steps);

        EXPECT_EQ(stores.todosKept(), testCase.todos);
        EXPECT_EQ(stores.appearanceKept(), testCase.appearance);
        EXPECT_EQ(stores.syncKept(), testCase.sync);
        EXPECT_EQ(stores.sectionKept(), testCase.section);
        switch (testCase.failing) {
        case Failing::todos:
            ASSERT_TRUE(outcome.errorMessage);
            EXPECT_TRUE(outcome.errorMessage->contains(stores.folder.todoFile())) << outcome.errorMessage->toStdString();
            EXPECT_FALSE(outcome.completionMessage);
            break;
        case Failing::appearance:
            EXPECT_EQ(outcome.errorMessage, appearanceFailure);
            EXPECT_FALSE(outcome.completionMessage);
            break;
        case Failing::none:
            EXPECT_FALSE(outcome.errorMessage);
            EXPECT_EQ(outcome.completionMessage,
                      QStringLiteral("할 일, 복구 이력, 캐릭터 이미지, 화면 설정과 연결 정보를 삭제했습니다."));
            // Beyond the Kept checks, a full run must also remove the character folder, the token,
            // the reminder ledger and the theme key.
            EXPECT_FALSE(QFile::exists(stores.appearance.customCharacterDirectory()));
            EXPECT_FALSE(stores.manager->credentials()->token()) << "the token is gone";
            EXPECT_FALSE(QFile::exists(ReminderLedger::pathFor(stores.folder.todoFile()))) << "what reminders were delivered";
            EXPECT_FALSE(stores.settings()->contains(QStringLiteral("appearance.theme")));
            break;
        }
    }
}

} // namespace
