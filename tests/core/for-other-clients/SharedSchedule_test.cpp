#include "SharedSchedule.h"

#include "TodoTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimeZone>

namespace {

class SharedScheduleTest : public testing::Test
{
protected:
    // Stores `value` under the payload key the way a widget would, through QSettings.
    void storePayload(const QVariant &value, const QString &identifier = SharedSchedule::appGroupIdentifier())
    {
        QSettings preferences(*SharedSchedule::preferencesFilePath(identifier, m_config.path()), QSettings::NativeFormat);
        preferences.setValue(SharedSchedule::bigThreePayloadKey(), value);
    }

    std::optional<QList<TodoItem>> load(const QString &identifier = SharedSchedule::appGroupIdentifier())
    {
        return SharedSchedule::loadTodayScheduleItems(identifier, m_config.path());
    }

    QTemporaryDir m_config;
};

struct NoScheduleCase {
    const char *name;
    friend void PrintTo(const NoScheduleCase &row, std::ostream *os) { *os << row.name; }
    QVariant stored; // invalid: nothing stored
};

class SharedScheduleNoSchedule : public SharedScheduleTest, public testing::WithParamInterface<NoScheduleCase> {};

TEST_P(SharedScheduleNoSchedule, UnusablePayloadGivesNone)
{
    // Given preferences whose payload is missing or does not decode as a payload with items, there is no schedule.
    const NoScheduleCase row = GetParam();
    if (row.stored.isValid())
        storePayload(row.stored);
    EXPECT_EQ(load(), std::nullopt);
}

const auto json = [](const char *text) { return QVariant(QString::fromUtf8(text)); };

INSTANTIATE_TEST_SUITE_P(
    Payloads, SharedScheduleNoSchedule,
    testing::Values(NoScheduleCase{"noPreferencesFile", QVariant()},
                    NoScheduleCase{"notJson", json("not json")},
                    NoScheduleCase{"jsonArray", json("[]")},
                    NoScheduleCase{"noItemsKey", json(R"({"date":"2026-01-02","updatedAt":1})")},
                    NoScheduleCase{"nullItems", json(R"({"items":null})")},
                    NoScheduleCase{"itemsNotAList", json(R"({"items":{}})")},
                    NoScheduleCase{"itemNotAnObject", json(R"({"items":[1]})")},
                    NoScheduleCase{"indexAsText", json(R"({"items":[{"index":"2","title":"a","enabled":true}]})")},
                    NoScheduleCase{"indexWithFraction", json(R"({"items":[{"index":1.5,"title":"a","enabled":true}]})")},
                    NoScheduleCase{"enabledAsNumber", json(R"({"items":[{"title":"a","enabled":1}]})")},
                    NoScheduleCase{"dateAsNumber", json(R"({"date":5,"items":[]})")},
                    NoScheduleCase{"updatedAtAsText", json(R"({"updatedAt":"1","items":[]})")},
                    NoScheduleCase{"storedAsBytes", QVariant(QByteArray(R"({"items":[]})"))}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedScheduleTest, KeyAbsentFromExistingPreferencesGivesNone)
{
    // Given preferences of the group that hold other keys only, there is no schedule.
    QSettings(*SharedSchedule::preferencesFilePath(SharedSchedule::appGroupIdentifier(), m_config.path()),
              QSettings::NativeFormat)
        .setValue(QStringLiteral("otherKey"), QStringLiteral("{\"items\":[]}"));
    EXPECT_EQ(load(), std::nullopt);
}

struct ScheduleCase {
    const char *name;
    friend void PrintTo(const ScheduleCase &row, std::ostream *os) { *os << row.name; }
    const char *payload;
    QStringList titles;
};

class SharedScheduleItems : public SharedScheduleTest, public testing::WithParamInterface<ScheduleCase> {};

TEST_P(SharedScheduleItems, EnabledTitledSlotsInIndexOrder)
{
    // Given a payload with an item list, the enabled slots with a title come out sorted by index, stably.
    const ScheduleCase row = GetParam();
    storePayload(json(row.payload));
    const std::optional<QList<TodoItem>> items = load();
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(titles(*items), row.titles);
}

INSTANTIATE_TEST_SUITE_P(
    Payloads, SharedScheduleItems,
    testing::Values(
        ScheduleCase{"emptyList", R"({"items":[]})", {}},
        ScheduleCase{"noUsableSlot",
                     R"({"items":[{"title":"off","enabled":false},{"title":"unset"},{"enabled":true},
                                  {"title":" \n\t","enabled":true},{"title":null,"enabled":true}]})",
                     {}},
        ScheduleCase{"indexesTwoAbsentOne",
                     R"({"items":[{"index":2,"title":"two","enabled":true},{"title":"absent","enabled":true},
                                  {"index":1,"title":"one","enabled":true}]})",
                     {"absent", "one", "two"}},
        ScheduleCase{"equalIndexesKeepPayloadOrder",
                     R"({"items":[{"index":1,"title":"b","enabled":true},{"index":0,"title":"a","enabled":true},
                                  {"index":1,"title":"c","enabled":true},{"index":1,"title":"d","enabled":false}]})",
                     {"a", "b", "c"}},
        ScheduleCase{"nullKeysCountAsAbsent",
                     R"({"date":null,"updatedAt":null,"items":[{"id":null,"index":null,"title":"x","done":null,
                                                               "enabled":true}]})",
                     {"x"}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedScheduleTest, SlotBecomesGeneralManualTodoCreatedAtPayloadTime)
{
    // Given a done slot and a payload time of 1.7e12 ms, the todo carries the trimmed title, done flag and that time.
    storePayload(json(R"({"date":"11/14","updatedAt":1700000000000,
                          "items":[{"id":"slot-a","index":3,"title":"  Read a book\n","done":true,"enabled":true}]})"));
    const std::optional<QList<TodoItem>> items = load();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1);

    const Instant payloadTime = InstantClock::fromDateTime(QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), QTimeZone::utc()));
    const TodoItem expected({
        .id = SharedSchedule::stableID(QStringLiteral("slot-a")),
        .title = QStringLiteral("Read a book"),
        .isCompleted = true,
        .createdAt = payloadTime,
        .category = TodoCategory::general,
        .durationMinutes = 30,
        .priority = TodoPriority::normal,
        .isPinned = false,
        .origin = TodoOrigin::manual(),
        .failedCount = 0,
        .updatedAt = payloadTime,
    });
    EXPECT_EQ(items->front(), expected);
}

TEST_F(SharedScheduleTest, PayloadWithoutTimeUsesNow)
{
    // Given a payload without "updatedAt", its todos are created at the moment of loading.
    storePayload(json(R"({"items":[{"title":"now","enabled":true}]})"));
    const Instant before = InstantClock::now();
    const std::optional<QList<TodoItem>> items = load();
    const Instant after = InstantClock::now();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1);
    EXPECT_GE(items->front().createdAt, before);
    EXPECT_LE(items->front().createdAt, after);
    EXPECT_EQ(items->front().updatedAt, items->front().createdAt);
}

TEST_F(SharedScheduleTest, IdentifiersFollowWidgetIdOrIndex)
{
    // Given slots sharing a widget id and slots without one, ids repeat for the same id and fall back to "big3-<index>".
    storePayload(json(R"({"items":[{"id":"same","index":0,"title":"a","enabled":true},
                                   {"id":"same","index":1,"title":"b","enabled":true},
                                   {"index":2,"title":"c","enabled":true},
                                   {"title":"d","enabled":true}]})"));
    const std::optional<QList<TodoItem>> items = load();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(titles(*items), (QStringList{"a", "d", "b", "c"}));
    EXPECT_EQ(items->at(0).id, items->at(2).id);
    EXPECT_EQ(items->at(0).id, SharedSchedule::stableID(QStringLiteral("same")));
    EXPECT_EQ(items->at(1).id, SharedSchedule::stableID(QStringLiteral("big3-0")));
    EXPECT_EQ(items->at(3).id, SharedSchedule::stableID(QStringLiteral("big3-2")));
    EXPECT_NE(items->at(1).id, items->at(3).id);
}

TEST_F(SharedScheduleTest, LongTitleIsLimitedWithoutSplittingACharacter)
{
    // Given a 301-unit title whose last two units are one emoji, the todo's title keeps the first 299 units.
    const QString title = QString(299, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80");
    storePayload(QVariant(QStringLiteral(R"({"items":[{"title":"%1","enabled":true}]})").arg(title)));
    const std::optional<QList<TodoItem>> items = load();
    ASSERT_TRUE(items.has_value());
    ASSERT_EQ(items->size(), 1);
    EXPECT_EQ(items->front().title, QString(299, u'a'));
}

TEST(SharedScheduleID, StableWithinOneRunAndTwoHalvesRepeat)
{
    // Given the same text twice and another text, the ids agree for the same text and differ otherwise.
    const QUuid first = SharedSchedule::stableID(QStringLiteral("slot"));
    EXPECT_EQ(first, SharedSchedule::stableID(QStringLiteral("slot")));
    EXPECT_NE(first, SharedSchedule::stableID(QStringLiteral("slot2")));
    const QByteArray bytes = first.toRfc4122();
    EXPECT_EQ(bytes.left(8), bytes.mid(8));
}

struct IdentifierCase {
    const char *name;
    friend void PrintTo(const IdentifierCase &row, std::ostream *os) { *os << row.name; }
    QString identifier;
};

class SharedScheduleIdentifier : public SharedScheduleTest, public testing::WithParamInterface<IdentifierCase> {};

TEST_P(SharedScheduleIdentifier, IdentifierThatIsNotAFileNameOpensNothing)
{
    // Given an identifier that would lead out of the config folder or name no file, no preferences are read.
    const IdentifierCase row = GetParam();
    ASSERT_TRUE(QDir(m_config.path()).mkdir(QStringLiteral("config")));
    QSettings(m_config.filePath(QStringLiteral("escaped.conf")), QSettings::NativeFormat)
        .setValue(SharedSchedule::bigThreePayloadKey(), QStringLiteral(R"({"items":[]})"));
    QSettings(m_config.filePath(QStringLiteral("config/.conf")), QSettings::NativeFormat)
        .setValue(SharedSchedule::bigThreePayloadKey(), QStringLiteral(R"({"items":[]})"));

    EXPECT_EQ(SharedSchedule::preferencesFilePath(row.identifier, m_config.filePath(QStringLiteral("config"))),
              std::nullopt);
    EXPECT_EQ(SharedSchedule::loadTodayScheduleItems(row.identifier, m_config.filePath(QStringLiteral("config"))),
              std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Identifiers, SharedScheduleIdentifier,
                         testing::Values(IdentifierCase{"parentFolder", QStringLiteral("../escaped")},
                                         IdentifierCase{"empty", QString()},
                                         IdentifierCase{"withNul", QStringLiteral("group") + QChar(0)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SharedScheduleTest, FolderInPlaceOfPreferencesFileGivesNone)
{
    // Given a folder where the group's preferences file should be, the preferences cannot be read and there is no schedule.
    ASSERT_TRUE(QDir(m_config.path()).mkdir(SharedSchedule::appGroupIdentifier() + QStringLiteral(".conf")));
    EXPECT_EQ(load(), std::nullopt);
}

TEST(SharedScheduleLocation, DefaultIsTheGroupsSettingsFileInTheUserConfigFolder)
{
    // Given XDG_CONFIG_HOME in a temporary folder, what a widget writes through QSettings(group) is read by default.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    const QString group = SharedSchedule::appGroupIdentifier();
    EXPECT_EQ(group, QStringLiteral("group.app.zedazur.home"));
    EXPECT_EQ(SharedSchedule::userConfigDirectory(), home.path());
    {
        QSettings widget(group);
        EXPECT_EQ(widget.fileName(), SharedSchedule::preferencesFilePath(group, home.path()));
        widget.setValue(SharedSchedule::bigThreePayloadKey(), QStringLiteral(R"({"items":[{"title":"x","enabled":true}]})"));
    }
    const std::optional<QList<TodoItem>> items = SharedSchedule::loadTodayScheduleItems(group);
    ASSERT_TRUE(items.has_value());
    EXPECT_EQ(items->size(), 1);
}

} // namespace
