#include "LocalSyncCodec.h"
#include "LocalSyncFixtures.h"
#include "LocalSyncMergeError.h"
#include "TodoCodingError.h"

#include <gtest/gtest.h>

#include <QJsonArray>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>

using namespace LocalSyncFixtures;

namespace {

// The largest revision, far above 2^53, so a double cannot hold it exactly; tests use it to show
// revisions are read from their digits.
constexpr quint64 maxRevision = std::numeric_limits<quint64>::max();

std::string text(const QByteArray &bytes)
{
    return bytes.toStdString();
}

// A valid document with revisionText inserted verbatim, so a test can supply digits, white space
// or values that are not numbers at all.
QByteArray documentJson(const QByteArray &revisionText)
{
    return R"({"items":[],"protocolVersion":3,"revision":)" + revisionText
        + R"(,"serverDeviceID":"mac-1","tombstones":[]})";
}

// A tombstone message whose "deletedAt" holds the given JSON value.
QByteArray tombstoneWithDate(const QByteArray &dateJson)
{
    // The id and device are fixed, so only the date varies between calls.
    return R"({"deletedAt":)" + dateJson + R"(,"deviceID":"phone","id":"00000000-0000-4000-8000-000000000001"})";
}

// Encodes and then decodes as the same type; equality with the input shows nothing was lost.
template <typename T>
T roundTrip(const T &value)
{
    return LocalSyncCodec::decode<T>(LocalSyncCodec::encode(value));
}

// Fills the item with a negative fractional createdAt, the smallest positive subnormal, negative
// zero, text with quotes and a newline, and extra keys. One extra key is named revision and holds
// an array of a fraction and a null.
TodoItem detailedItem()
{
    TodoItem::Fields fields;
    fields.id = uuid(7);
    fields.title = QStringLiteral("장보기 \"우유\"");
    fields.createdAt = -1234.5678;
    fields.scheduledDate = QStringLiteral("2026-01-02");
    fields.startMinute = 540;
    fields.notes = QStringLiteral("line\nbreak");
    fields.priority = TodoPriority::critical;
    fields.lastFailedAt = std::nextafter(0.0, 1.0);
    fields.archivedAt = -0.0;
    fields.updatedAt = 789015845.25;
    fields.extraFields = {{QStringLiteral("zeta"), TodoJSONValue(QStringLiteral("kept"))},
                          {QStringLiteral("revision"), TodoJSONValue(TodoJSONValue::Array{1.5, TodoJSONValue()})}};
    return TodoItem(std::move(fields));
}

} // namespace

// ---- Dates ----

TEST(LocalSyncDateCoding, EncodesTheBitPatternAsDigits)
{
    // Scenario: instants are written as the decimal digits of their binary64 bits.
    const struct {
        const char *name;
        Instant instant;
        const char *expected;
    } rows[] = {
        {"reference instant", 0.0, "0"},
        {"one second after", 1.0, "4607182418800017408"},
        {"one and a half seconds", 1.5, "4609434218613702656"},
        {"negative zero", -0.0, "9223372036854775808"},
    };
    // A tombstone with a nil UUID and a one-character device shows the full byte form. deletedAt
    // is the quoted decimal of the 64-bit pattern, so negative zero is written differently from
    // zero.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalSyncCodec::encode(LocalSyncTombstone{QUuid(), row.instant, QStringLiteral("d")}),
                  QStringLiteral(R"({"deletedAt":"%1","deviceID":"d","id":"00000000-0000-0000-0000-000000000000"})").arg(QLatin1String(row.expected)).toUtf8());
    }
}

TEST(LocalSyncDateCoding, DecodesDigitStringsAndUnixNumbers)
{
    // Scenario: digit strings are bit patterns from 2001, JSON numbers are seconds since 1970.
    const struct {
        const char *name;
        QJsonValue value;
        Instant expected;
    } rows[] = {
        {"string 0 is the reference instant", QStringLiteral("0"), 0.0},
        {"bit pattern of one second", QStringLiteral("4607182418800017408"), 1.0},
        {"leading plus", QStringLiteral("+4607182418800017408"), 1.0},
        {"number 0 is 1970", 0, InstantClock::fromUnixSeconds(0)},
        {"number at the reference instant", 978307200, 0.0},
        {"fractional unix number", 978307201.5, 1.5},
    };
    // A string is read as an unsigned 64-bit pattern and may start with a plus. A JSON number is
    // Unix seconds, so 978307200 maps to instant 0 and 978307201.5 to 1.5.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalSyncCodec::dateCoding().decode(TodoJSONValue::fromJson(row.value)), row.expected);
    }
}

TEST(LocalSyncDateCoding, RejectsOtherFormsWithItsOwnMessage)
{
    // Scenario: anything but a 64-bit digit string or a number fails with the sync date message.
    const struct {
        const char *name;
        QJsonValue value;
    } rows[] = {
        {"empty string", QStringLiteral("")},
        {"letters", QStringLiteral("yesterday")},
        {"negative integer", QStringLiteral("-1")},
        {"beyond 64 bits", QStringLiteral("18446744073709551616")},
        {"ISO 8601 text", QStringLiteral("2026-01-02T03:04:05Z")},
        {"boolean", true},
        {"null", QJsonValue::Null},
    };
    // Each row must throw with the date-specific message. A quoted -1 fails because patterns are
    // unsigned, and 2^64 does not fit in 64 bits.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            LocalSyncCodec::dateCoding().decode(TodoJSONValue::fromJson(row.value));
            ADD_FAILURE() << "decoded";
        } catch (const TodoCodingError &error) {
            EXPECT_STREQ(error.what(), "Unsupported local-sync date format");
        }
    }
}

TEST(LocalSyncDateCoding, EveryBitPatternSurvivesAMessage)
{
    // Scenario: dates inside a tombstone message come back with identical bits.
    for (const Instant instant : {0.0, -0.0, 1.0, -978307200.0, 1e-310, 9.1e15, -9.1e15}) {
        const LocalSyncTombstone decoded = roundTrip(LocalSyncTombstone{uuid(1), instant, phoneID});
        EXPECT_EQ(std::bit_cast<quint64>(decoded.deletedAt), std::bit_cast<quint64>(instant)) << instant;
    }
}

TEST(LocalSyncDateCoding, AnInstantThatIsNoDateIsRefused)
{
    // Scenario: NaN, the infinities and instants beyond any calendar are bit
    // patterns a peer can send but no date: the message is refused.
    for (const Instant instant : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
                                  std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::max(), -1e300, 9.3e15}) {
        SCOPED_TRACE(instant);
        const QByteArray message = LocalSyncCodec::encode(LocalSyncTombstone{uuid(1), instant, phoneID});
        EXPECT_THROW(LocalSyncCodec::decode<LocalSyncTombstone>(message), TodoCodingError);
        EXPECT_THROW(LocalSyncCodec::decode<LocalSyncTombstone>(tombstoneWithDate(QByteArray::number(instant, 'g', 17))),
                     TodoCodingError) << "as Unix seconds";
    }
    EXPECT_THROW(LocalSyncCodec::decode<LocalSyncTombstone>(tombstoneWithDate(R"("9221120237041090560")")), TodoCodingError)
        << "the quiet NaN pattern";
    EXPECT_THROW(LocalSyncCodec::decode<LocalSyncTombstone>(tombstoneWithDate(R"("18446744073709551615")")), TodoCodingError)
        << "all bits set: a NaN";
}

TEST(LocalSyncCodecTest, TheNilUUIDIsAnIDOfItemsAndTombstones)
{
    const QByteArray nil = "00000000-0000-0000-0000-000000000000";
    const LocalSyncTombstone tombstone = LocalSyncCodec::decode<LocalSyncTombstone>(
        R"({"deletedAt":"0","deviceID":"phone","id":")" + nil + R"("})");
    EXPECT_TRUE(tombstone.id.isNull());
    const TodoItem item = LocalSyncCodec::decode<TodoItem>(R"({"id":")" + nil + R"(","title":"t","isCompleted":false,"createdAt":"0"})");
    EXPECT_TRUE(item.id.isNull());
    EXPECT_TRUE(LocalSyncCodec::encode(item).contains(nil));
    // The nil UUID is accepted in dashed form for tombstones and items and written back, but the
    // braced form is refused.
    EXPECT_THROW(LocalSyncCodec::decode<LocalSyncTombstone>(R"({"deletedAt":"0","deviceID":"phone","id":"{00000000-0000-0000-0000-000000000000}"})"),
                 TodoCodingError);
}

TEST(LocalSyncDateCoding, AppliesInsideMessagesAndItems)
{
    // Scenario: a number of Unix seconds in a tombstone and an unreadable date in an item.
    EXPECT_EQ(LocalSyncCodec::decode<LocalSyncTombstone>(tombstoneWithDate("0")).deletedAt, -978307200.0);
    EXPECT_THROW(LocalSyncCodec::decode<LocalSyncTombstone>(tombstoneWithDate(R"("")")), TodoCodingError);
    // An item's createdAt goes through the same date coding and reports the same message.
    const QByteArray item = R"({"id":"00000000-0000-4000-8000-000000000001","title":"t","isCompleted":false,"createdAt":"abc"})";
    try {
        LocalSyncCodec::decode<TodoItem>(item);
        ADD_FAILURE() << "decoded";
    } catch (const TodoCodingError &error) {
        EXPECT_STREQ(error.what(), "Unsupported local-sync date format");
    }
}

// ---- Device identifiers and validation ----

TEST(LocalSyncProtocolRules, DeviceIdentifiersAreLimitedInUtf8Bytes)
{
    // Scenario: the limit is 128 UTF-8 bytes and an identifier may not be empty.
    const struct {
        const char *name;
        QString deviceID;
        bool valid;
    } rows[] = {
        {"128 ASCII characters", QString(128, u'a'), true},
        {"129 ASCII characters", QString(129, u'a'), false},
        {"empty", QString(), false},
        {"43 three-byte characters (129 bytes)", QString(43, QChar(0xD55C)), false},
        {"42 three-byte characters (126 bytes)", QString(42, QChar(0xD55C)), true},
        {"the computer's own form", macID, true},
    };
    // Length counts UTF-8 bytes, not characters. U+D55C takes three bytes, so 42 of them make 126
    // bytes and pass, while 43 make 129 and fail.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalSyncProtocol::isValidDeviceID(row.deviceID), row.valid);
    }
}

TEST(LocalSyncProtocolRules, ValidationReportsTheFirstBrokenRule)
{
    // Scenario: each record checks its version first, then its device identifier.
    const LocalSyncDocument valid = document(4, {item(1, QStringLiteral("a"), 1)});
    // Takes the record by value, so each row changes a copy and valid itself stays intact.
    const auto withVersion = [](auto record, qint64 version) { record.protocolVersion = version; return record; };
    LocalSyncDocument unnamed = valid;
    unnamed.serverDeviceID.clear();
    const LocalSyncPushRequest push{3, 4, phoneID, {}, {}};
    LocalSyncPushRequest longNamedPush = push;
    longNamedPush.deviceID = QString(129, u'p');
    const LocalSyncReplicaSnapshot snapshot{3, macID, valid};

    // The version is checked before the device id, and a snapshot checks its own fields before its
    // document's. incompatibleProtocol takes the supported version first and the one found second.
    const struct {
        const char *name;
        std::function<void()> validate;
        std::optional<LocalSyncMergeError> expected;
    } rows[] = {
        {"valid document", [&] { valid.validate(); }, std::nullopt},
        {"document of version 2", [&] { withVersion(valid, 2).validate(); }, LocalSyncMergeError::incompatibleProtocol(3, 2)},
        {"document without server id", [&] { unnamed.validate(); }, LocalSyncMergeError::invalidDeviceID()},
        {"version is checked before the id", [&] { withVersion(unnamed, 7).validate(); }, LocalSyncMergeError::incompatibleProtocol(3, 7)},
        {"valid push", [&] { push.validate(); }, std::nullopt},
        {"push of version 4", [&] { withVersion(push, 4).validate(); }, LocalSyncMergeError::incompatibleProtocol(3, 4)},
        {"push with a 129-byte id", [&] { longNamedPush.validate(); }, LocalSyncMergeError::invalidDeviceID()},
        {"valid snapshot", [&] { snapshot.validate(); }, std::nullopt},
        {"snapshot of version 2", [&] { withVersion(snapshot, 2).validate(); }, LocalSyncMergeError::incompatibleProtocol(3, 2)},
        {"snapshot without device id", [&] { LocalSyncReplicaSnapshot{3, {}, valid}.validate(); }, LocalSyncMergeError::invalidDeviceID()},
        {"snapshot whose document is version 2", [&] { LocalSyncReplicaSnapshot{3, macID, withVersion(valid, 2)}.validate(); },
         LocalSyncMergeError::incompatibleProtocol(3, 2)},
        {"snapshot whose document has no id", [&] { LocalSyncReplicaSnapshot{3, macID, unnamed}.validate(); },
         LocalSyncMergeError::invalidDeviceID()},
    };
    // A row that passes must expect no error, and a row that throws must expect an equal error.
    // Each side prints the other's message when they disagree.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.validate();
            EXPECT_FALSE(row.expected.has_value()) << "passed, expected " << row.expected->what();
        } catch (const LocalSyncMergeError &error) {
            ASSERT_TRUE(row.expected.has_value()) << "threw " << error.what();
            EXPECT_EQ(error, *row.expected) << error.what();
        }
    }
}

TEST(LocalSyncProtocolRules, UpgradesOnlyAVersionTwoSnapshot)
{
    // Scenario: a version-2 snapshot becomes version 3 unchanged otherwise; anything else is refused.
    const LocalSyncDocument documentV2{2, maxRevision, macID, {item(1, QStringLiteral("a"), 5)}, {tombstone(2, 3)}};
    const LocalSyncReplicaSnapshot legacy{2, macID, documentV2};

    // Only the two version fields become 3; the revision, items and tombstones are kept unchanged.
    const LocalSyncReplicaSnapshot upgraded = LocalSyncProtocol::upgradingLegacySnapshot(legacy);
    LocalSyncReplicaSnapshot expected = legacy;
    expected.protocolVersion = 3;
    expected.document.protocolVersion = 3;
    EXPECT_EQ(upgraded, expected);

    LocalSyncReplicaSnapshot documentAlreadyV3 = legacy;
    documentAlreadyV3.document.protocolVersion = 3;
    LocalSyncReplicaSnapshot unnamed = legacy;
    unnamed.deviceID.clear();
    LocalSyncReplicaSnapshot unnamedDocument = legacy;
    unnamedDocument.document.serverDeviceID = QString(129, u'm');
    const struct {
        const char *name;
        LocalSyncReplicaSnapshot snapshot;
        LocalSyncMergeError expected;
    } rows[] = {
        {"current snapshot", upgraded, LocalSyncMergeError::incompatibleProtocol(2, 3)},
        {"document already at 3", documentAlreadyV3, LocalSyncMergeError::incompatibleProtocol(2, 3)},
        {"invalid device id", unnamed, LocalSyncMergeError::invalidDeviceID()},
        {"invalid server id", unnamedDocument, LocalSyncMergeError::invalidDeviceID()},
    };
    // A snapshot or document already at 3 fails as incompatibleProtocol(2, 3), and an empty
    // snapshot id or a 129-byte server id fails as invalidDeviceID.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            LocalSyncProtocol::upgradingLegacySnapshot(row.snapshot);
            ADD_FAILURE() << "upgraded";
        } catch (const LocalSyncMergeError &error) {
            EXPECT_EQ(error, row.expected) << error.what();
        }
    }
}

// ---- Codec ----

TEST(LocalSyncCodec, WritesCompactJsonWithSortedKeys)
{
    // Scenario: a small document has one exact byte form, keys sorted at every level.
    const LocalSyncDocument small = document(maxRevision, {}, {tombstone(1, 0.0)});
    // The output has no spaces and its keys are sorted at every level. The full 64-bit revision is
    // a bare number and a deletedAt of 0.0 is the string 0.
    EXPECT_EQ(text(LocalSyncCodec::encode(small)),
              R"({"items":[],"protocolVersion":3,"revision":18446744073709551615,"serverDeviceID":")"
                  + macID.toStdString()
                  + R"(","tombstones":[{"deletedAt":"0","deviceID":"phone-1","id":"00000000-0000-4000-8000-000000000001"}]})");
    const LocalSyncPushRequest push{3, 9, phoneID, {}, {}};
    EXPECT_EQ(text(LocalSyncCodec::encode(push)),
              R"({"baseRevision":9,"deviceID":"phone-1","items":[],"protocolVersion":3,"tombstones":[]})");
    const LocalSyncReplicaSnapshot snapshot{3, QStringLiteral("mac-1"), {3, 2, QStringLiteral("mac-1"), {}, {}}};
    EXPECT_EQ(text(LocalSyncCodec::encode(snapshot)),
              R"({"deviceID":"mac-1","document":{"items":[],"protocolVersion":3,"revision":2,"serverDeviceID":"mac-1","tombstones":[]},"protocolVersion":3})");
}

TEST(LocalSyncCodec, WritesItemsWithSyncDatesAndInterleavedExtraKeys)
{
    // Scenario: an item's known and extra keys are sorted together and its dates are bit patterns.
    const QByteArray bytes = LocalSyncCodec::encode(item(1, QStringLiteral("t"), 1.0));
    EXPECT_EQ(text(bytes),
              R"({"category":"general","createdAt":"4652007308841189376","durationMinutes":30,"failedCount":0,)"
              R"("id":"00000000-0000-4000-8000-000000000001","isCompleted":false,"isPinned":false,"origin":"manual",)"
              R"("priority":"normal","title":"t","updatedAt":"4607182418800017408"})");
    const QByteArray detailed = LocalSyncCodec::encode(detailedItem());
    // The extra key revision is sorted in among the known keys, between priority and
    // scheduledDate, rather than written after them.
    EXPECT_LT(detailed.indexOf(R"("priority")"), detailed.indexOf(R"("revision")"));
    EXPECT_LT(detailed.indexOf(R"("revision")"), detailed.indexOf(R"("scheduledDate")"));
}

TEST(LocalSyncCodec, EncodingTheSameValueTwiceGivesTheSameBytes)
{
    // Scenario: documents with extra fields, non-ASCII text and many items are reproducible.
    QList<TodoItem> items{detailedItem()};
    // Fifty non-ASCII items with fractional dates, plus the detailed item, check that the output
    // is repeatable at size and also after a decode and re-encode.
    for (int i = 0; i < 50; ++i)
        items.append(item(100 + i, QStringLiteral("항목 %1").arg(i), i * 0.001));
    const LocalSyncDocument value = document(42, items, {tombstone(3, 1), tombstone(4, 2, macID)});
    const QByteArray first = LocalSyncCodec::encode(value);
    EXPECT_EQ(first, LocalSyncCodec::encode(value));
    EXPECT_EQ(first, LocalSyncCodec::encode(roundTrip(value)));
}

TEST(LocalSyncCodec, RecordsRoundTripExactly)
{
    // Scenario: every record decodes back to the value it was encoded from, across the revision range.
    for (const quint64 revision : {quint64(0), quint64(1) << 53, (quint64(1) << 53) + 1, quint64(1) << 63, maxRevision - 1, maxRevision}) {
        SCOPED_TRACE(revision);
        const LocalSyncDocument doc = document(revision, {detailedItem(), item(2, QStringLiteral("b"), 2)},
                                               {tombstone(3, -5.25), tombstone(4, 1e9, macID)});
        EXPECT_EQ(roundTrip(doc), doc);
        const LocalSyncPushRequest push{3, revision, phoneID, doc.items, doc.tombstones};
        EXPECT_EQ(roundTrip(push), push);
        const LocalSyncReplicaSnapshot snapshot{3, macID, doc};
        EXPECT_EQ(roundTrip(snapshot), snapshot);
    }
    EXPECT_EQ(roundTrip(detailedItem()), detailedItem());
    TodoItem marked = detailedItem();
    marked.title = QChar(0xFEFF) + marked.title; // no white space, so a title may start with it
    // U+FEFF as a key and as a value round-trips too, so the decoder keeps it rather than dropping
    // it.
    marked.extraFields.insert(QString(QChar(0xFEFF)), TodoJSONValue(QString(QChar(0xFEFF))));
    EXPECT_EQ(roundTrip(marked), marked);
    EXPECT_EQ(roundTrip(tombstone(9, 12.5)), tombstone(9, 12.5));
}

TEST(LocalSyncCodec, ReadsLargeRevisionsFromTheirDigits)
{
    // Scenario: revisions beyond a double's precision are read exactly whatever surrounds them.
    const struct {
        const char *name;
        QByteArray json;
        quint64 expected;
    } rows[] = {
        {"largest value", documentJson("18446744073709551615"), maxRevision},
        {"2^53 + 1", documentJson("9007199254740993"), (quint64(1) << 53) + 1},
        {"2^63", documentJson("9223372036854775808"), quint64(1) << 63},
        {"white space around", documentJson(" \n 18446744073709551614 \t"), maxRevision - 1},
        {"last duplicate wins, escaped key",
         R"({"revision":1,"items":[],"protocolVersion":3,"rev\u0069sion":18446744073709551615,"serverDeviceID":"m","tombstones":[]})",
         maxRevision},
        {"same key inside an item and a string",
         R"({"items":[{"id":"00000000-0000-4000-8000-000000000001","title":"\"revision\":1","isCompleted":false,"createdAt":"0","revision":7}],)"
         R"("protocolVersion":3,"revision":18446744073709551613,"serverDeviceID":"m","tombstones":[]})",
         maxRevision - 2},
    };
    // One row has a duplicate key whose later, escaped spelling wins. Another has a revision key
    // inside an item and inside a string, and neither may be taken for the document's revision.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(LocalSyncCodec::decode<LocalSyncDocument>(row.json).revision, row.expected);
    }
    // The same exact reading applies to a document nested in a snapshot and to a push's
    // baseRevision.
    const QByteArray snapshot = R"({"deviceID":"m","protocolVersion":3,"document":)" + documentJson("18446744073709551615") + "}";
    EXPECT_EQ(LocalSyncCodec::decode<LocalSyncReplicaSnapshot>(snapshot).document.revision, maxRevision);
    const QByteArray push = R"({"baseRevision":18446744073709551615,"deviceID":"p","items":[],"protocolVersion":3,"tombstones":[]})";
    EXPECT_EQ(LocalSyncCodec::decode<LocalSyncPushRequest>(push).baseRevision, maxRevision);
}

TEST(LocalSyncCodec, RejectsMissingKeysWrongTypesAndMalformedText)
{
    // Scenario: every key is required and typed; the failure is a coding error.
    const auto withRevision = [](const char *revision) { return documentJson(revision); };
    const struct {
        const char *name;
        QByteArray json;
    } rows[] = {
        {"malformed JSON", "{\"items\":["},
        {"an array at the top", "[]"},
        {"missing revision", R"({"items":[],"protocolVersion":3,"serverDeviceID":"m","tombstones":[]})"},
        {"missing tombstones", R"({"items":[],"protocolVersion":3,"revision":1,"serverDeviceID":"m"})"},
        {"revision as a string", withRevision(R"("5")")},
        {"negative revision", withRevision("-1")},
        {"fractional revision", withRevision("1.5")},
        {"revision beyond 64 bits", withRevision("18446744073709551616")},
        {"large revision in exponent form", withRevision("1.8e19")},
        {"null revision", withRevision("null")},
        {"version as a string", R"({"items":[],"protocolVersion":"3","revision":1,"serverDeviceID":"m","tombstones":[]})"},
        {"fractional version", R"({"items":[],"protocolVersion":3.5,"revision":1,"serverDeviceID":"m","tombstones":[]})"},
        {"null server id", R"({"items":[],"protocolVersion":3,"revision":1,"serverDeviceID":null,"tombstones":[]})"},
        {"items not an array", R"({"items":{},"protocolVersion":3,"revision":1,"serverDeviceID":"m","tombstones":[]})"},
        {"item not an object", R"({"items":[1],"protocolVersion":3,"revision":1,"serverDeviceID":"m","tombstones":[]})"},
        {"tombstone id not a UUID",
         R"({"items":[],"protocolVersion":3,"revision":1,"serverDeviceID":"m","tombstones":[{"deletedAt":"0","deviceID":"p","id":"nope"}]})"},
        {"tombstone without device id",
         R"({"items":[],"protocolVersion":3,"revision":1,"serverDeviceID":"m","tombstones":[{"deletedAt":"0","id":"00000000-0000-4000-8000-000000000001"}]})"},
    };
    // A revision must be a bare non-negative integer within 64 bits, so strings, fractions,
    // exponent form and null are all refused. The other rows cover missing keys and wrong types.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_THROW(LocalSyncCodec::decode<LocalSyncDocument>(row.json), TodoCodingError);
    }
    // A snapshot whose document is an array instead of an object is refused as well.
    EXPECT_THROW(LocalSyncCodec::decode<LocalSyncReplicaSnapshot>(R"({"deviceID":"m","protocolVersion":3,"document":[]})"),
                 TodoCodingError);
}

TEST(LocalSyncCodec, IgnoresUnknownRecordKeys)
{
    // Scenario: a newer peer's additional keys at record level do not stop reading.
    const QByteArray json = R"({"items":[],"protocolVersion":3,"revision":4,"serverDeviceID":"m","tombstones":[],"hint":{"x":1}})";
    // The unknown hint key is skipped and the rest of the document decodes normally.
    EXPECT_EQ(LocalSyncCodec::decode<LocalSyncDocument>(json).revision, 4u);
}
