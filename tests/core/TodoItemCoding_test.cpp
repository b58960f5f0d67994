#include "TodoCodingError.h"
#include "TodoDateCoding.h"
#include "TodoDocumentCoding.h"
#include "TodoItemCoding.h"
#include "TodoTestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Kept upper case on purpose: encoding writes IDs upper case, and later tests compare the written
// id with this exact text.
const char *const anID = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// Holds only id, title, isCompleted and createdAt; the hard-error rows show that removing any of
// these fails decoding. createdAt "0" is the bit pattern of 0.0.
QJsonObject minimalItem()
{
    return QJsonObject{{QStringLiteral("id"), QLatin1String(anID)},
                       {QStringLiteral("title"), QStringLiteral("장보기")},
                       {QStringLiteral("isCompleted"), false},
                       {QStringLiteral("createdAt"), QStringLiteral("0")}};
}

// Takes the object by value and returns the changed copy, so calls can nest to set several keys
// without touching the original.
QJsonObject with(QJsonObject object, const char *key, const QJsonValue &value)
{
    object.insert(QLatin1String(key), value);
    return object;
}

// Same by-value pattern as with(): returns a copy lacking the key.
QJsonObject without(QJsonObject object, const char *key)
{
    object.remove(QLatin1String(key));
    return object;
}

std::string decodeError(const QJsonObject &object)
{
    try {
        TodoItemCoding::decode(object);
    } catch (const TodoCodingError &error) {
        return error.what();
    }
    return "<decoded>";
}

TEST(TodoDateCodingTest, InstantsAreWrittenAsTheirBitPattern)
{
    const std::pair<Instant, const char *> rows[] = {
        {0.0, "0"},
        {1.5, "4609434218613702656"},
        {789015845.0, "4739901952995885056"}, // 2026-01-02T03:04:05Z
        {1.0, "4607182418800017408"},
    };
    for (const auto &[instant, digits] : rows) {
        EXPECT_EQ(TodoDateCoding::encode(instant), QLatin1String(digits));
        EXPECT_EQ(TodoDateCoding::todoFile().decode(QString::fromLatin1(digits)), instant);
    }
}

// The values include a negative fraction, -0.0, a tiny magnitude and 0.1 + 0.2, which has no short
// decimal form. Text written from the bit pattern must restore every one of them exactly.
TEST(TodoDateCodingTest, EveryInstantRoundTripsExactly)
{
    for (const Instant instant : {-1.0e9 - 0.123456789, -0.0, 1e-300, 789015845.000001, 3.0e10, 0.1 + 0.2}) {
        const Instant back = TodoDateCoding::todoFile().decode(TodoDateCoding::encode(instant));
        // Comparing the bit patterns, not the doubles, is what tells -0.0 from 0.0; a plain
        // EXPECT_EQ on doubles would let that round trip lose the sign unnoticed.
        EXPECT_EQ(std::bit_cast<quint64>(back), std::bit_cast<quint64>(instant)) << instant;
    }
}

TEST(TodoDateCodingTest, AcceptedReadingForms)
{
    const Instant reference = 789015845.0; // 2026-01-02T03:04:05Z
    // A leading '+' on the digits is accepted. ISO 8601 text needs a zone, and an offset is
    // subtracted: 12:04:05+09:00 and 22:04:05.5-05:00 of the previous day both land on 03:04:05Z.
    // A bare JSON number counts seconds since 1970 and is shifted by 978307200, so 0 reads as
    // -978307200 and 1767323045 reads as the reference.
    const std::pair<QJsonValue, Instant> rows[] = {
        {QStringLiteral("+4739901952995885056"), reference},
        {QStringLiteral("2026-01-02T03:04:05Z"), reference},
        {QStringLiteral("2026-01-02T03:04:05.250Z"), reference + 0.25},
        {QStringLiteral("2026-01-02T12:04:05+09:00"), reference},
        {QStringLiteral("2026-01-01T22:04:05.5-05:00"), reference + 0.5},
        {QJsonValue(1767323045.0), reference}, // seconds since 1970
        {QJsonValue(0), -978307200.0},
    };
    for (const auto &[value, expected] : rows) {
        // The value is wrapped in an array because QJsonDocument cannot serialise a bare scalar;
        // the trace shows which row failed.
        SCOPED_TRACE(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString());
        // EXPECT_DOUBLE_EQ allows a few units of rounding from parsing fractional seconds.
        EXPECT_DOUBLE_EQ(TodoDateCoding::todoFile().decode(TodoJSONValue::fromJson(value)), expected);
    }
}

TEST(TodoDateCodingTest, UnsupportedFormsFailWithTheMessage)
{
    // One past the largest 64-bit pattern, a minus sign, a date with no time, a time with no zone,
    // month 13, a boolean and an array are all rejected, each with the same message.
    const QJsonValue rows[] = {
        QStringLiteral(""), QStringLiteral("yesterday"), QStringLiteral("18446744073709551616"),
        QStringLiteral("-1"), QStringLiteral("2026-01-02"), QStringLiteral("2026-01-02T03:04:05"),
        QStringLiteral("2026-13-02T03:04:05Z"), QJsonValue(true), QJsonArray{},
    };
    for (const QJsonValue &value : rows) {
        SCOPED_TRACE(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString());
        try {
            TodoDateCoding::todoFile().decode(TodoJSONValue::fromJson(value));
            ADD_FAILURE() << "decoded";
        } catch (const TodoCodingError &error) {
            EXPECT_STREQ(error.what(), "Unsupported date format");
        }
    }
    // The all-ones pattern is the largest accepted value, and it keeps its exact bits through
    // parsing.
    const auto largest = TodoDateCoding::fromBitPatternString(QStringLiteral("18446744073709551615"));
    ASSERT_TRUE(largest.has_value()) << "the largest 64-bit pattern is still accepted";
    EXPECT_EQ(std::bit_cast<quint64>(*largest), 18446744073709551615ull);
}

TEST(TodoItemCodingTest, MissingKeysTakeTheirDefaults)
{
    // Every optional key is absent here, so each field shows its default: category general, 30
    // minutes, priority normal, origin migration and zero failures. updatedAt copies createdAt.
    const TodoItem item = TodoItemCoding::decode(minimalItem());
    EXPECT_EQ(item.id, QUuid::fromString(QLatin1String(anID)));
    EXPECT_EQ(item.category, TodoCategory::general);
    EXPECT_EQ(item.durationMinutes, 30);
    EXPECT_EQ(item.priority, TodoPriority::normal);
    EXPECT_FALSE(item.isPinned);
    EXPECT_EQ(item.origin, TodoOrigin::migration());
    EXPECT_EQ(item.failedCount, 0);
    EXPECT_EQ(item.updatedAt, item.createdAt);
    EXPECT_FALSE(item.scheduledDate || item.startMinute || item.deadlineDate || item.project || item.notes
                 || item.lastFailedAt || item.archivedAt);
    EXPECT_TRUE(item.extraFields.isEmpty());

    // An explicit null for priority, updatedAt or origin counts as missing and takes the same
    // default. A null title, in contrast, is a hard error below.
    const TodoItem nulls = TodoItemCoding::decode(
        with(with(with(minimalItem(), "priority", QJsonValue::Null), "updatedAt", QJsonValue::Null), "origin", QJsonValue::Null));
    EXPECT_EQ(nulls.priority, TodoPriority::normal);
    EXPECT_EQ(nulls.updatedAt, nulls.createdAt);
    EXPECT_EQ(nulls.origin, TodoOrigin::migration());
}

TEST(TodoItemCodingTest, PresentValuesAreNormalisedOrTolerated)
{
    struct Row {
        const char *name;
        const char *key;
        QJsonValue value;
        std::function<bool(const TodoItem &)> check;
    };
    // Out-of-range numbers are clamped: a duration of 3 becomes 5, a startMinute of 5000 becomes
    // 1439 and -2 failures become 0. A category that is not a known word or is not a string falls
    // back to general. scheduledDate and origin are stored as given without checks, and a
    // lower-case id still parses.
    const Row rows[] = {
        {"short duration raised to 5", "durationMinutes", 3, [](auto &i) { return i.durationMinutes == 5; }},
        {"start minute clamped", "startMinute", 5000, [](auto &i) { return i.startMinute == 1439; }},
        {"negative failures become 0", "failedCount", -2, [](auto &i) { return i.failedCount == 0; }},
        {"Korean category word", "category", QStringLiteral("청소"), [](auto &i) { return i.category == TodoCategory::life; }},
        {"category that is a number", "category", 7, [](auto &i) { return i.category == TodoCategory::general; }},
        {"title trimmed", "title", QStringLiteral("  a  "), [](auto &i) { return i.title == QStringLiteral("a"); }},
        {"unchecked day string", "scheduledDate", QStringLiteral("someday"),
         [](auto &i) { return i.scheduledDate == QStringLiteral("someday"); }},
        {"any origin word", "origin", QStringLiteral("watch"), [](auto &i) { return i.origin.rawValue == QStringLiteral("watch"); }},
        {"lowercase id", "id", QString::fromLatin1(anID).toLower(),
         [](auto &i) { return i.id == QUuid::fromString(QLatin1String(anID)); }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row changes one key of the minimal item, so a failing check points at that key's
        // rule.
        EXPECT_TRUE(row.check(TodoItemCoding::decode(with(minimalItem(), row.key, row.value))));
    }
}

TEST(TodoItemCodingTest, HardErrorsMakeTheItemUnreadable)
{
    // These break the item outright. A braced UUID is refused here, although QUuid::fromString
    // accepts braces. Priority and isPinned of the wrong type fail, while a wrong-typed category
    // is tolerated above. A fractional duration fails, while a short whole duration is only
    // raised.
    const std::pair<const char *, QJsonObject> rows[] = {
        {"missing id", without(minimalItem(), "id")},
        {"id not a UUID", with(minimalItem(), "id", QStringLiteral("42"))},
        {"id in braces", with(minimalItem(), "id", QStringLiteral("{%1}").arg(QLatin1String(anID)))},
        {"null title", with(minimalItem(), "title", QJsonValue::Null)},
        {"missing isCompleted", without(minimalItem(), "isCompleted")},
        {"missing createdAt", without(minimalItem(), "createdAt")},
        {"unknown priority", with(minimalItem(), "priority", QStringLiteral("urgent"))},
        {"priority not a string", with(minimalItem(), "priority", 2)},
        {"isPinned not a boolean", with(minimalItem(), "isPinned", QStringLiteral("yes"))},
        {"duration with a fraction", with(minimalItem(), "durationMinutes", 2.5)},
        {"notes not a string", with(minimalItem(), "notes", 3)},
    };
    for (const auto &[name, object] : rows)
        EXPECT_NE(decodeError(object), "<decoded>") << name;
    EXPECT_EQ(decodeError(with(minimalItem(), "createdAt", QStringLiteral(""))), "Unsupported date format");
    EXPECT_EQ(decodeError(with(minimalItem(), "archivedAt", QStringLiteral("soon"))), "Unsupported date format");
}

TEST(TodoItemCodingTest, AnInstantThatIsNoDateCountsAsMissing)
{
    // NaN (the quiet pattern and all bits set), infinity, and seconds beyond
    // any calendar: optional dates become absent, updatedAt takes createdAt
    // as when it is missing, and a createdAt that is no date is an error.
    const QString nan = QStringLiteral("9221120237041090560");
    const QJsonValue rows[] = {nan, QStringLiteral("18446744073709551615"), QStringLiteral("9218868437227405312"), 1e300};
    for (const QJsonValue &value : rows) {
        SCOPED_TRACE(value.toVariant().toString().toStdString());
        const TodoItem item = TodoItemCoding::decode(
            with(with(with(minimalItem(), "updatedAt", value), "archivedAt", value), "lastFailedAt", value));
        EXPECT_EQ(item.updatedAt, item.createdAt);
        EXPECT_FALSE(item.archivedAt);
        EXPECT_FALSE(item.lastFailedAt);
        // A createdAt that parses but is not a date gives a different message from unparsable
        // text, because createdAt has no fallback.
        EXPECT_EQ(decodeError(with(minimalItem(), "createdAt", value)), "Expected a date for key \"createdAt\"");
    }
    // A deletion record stays one, whatever its instant.
    const QByteArray file = QJsonDocument(QJsonArray{with(minimalItem(), "deletedAt", nan)}).toJson();
    // The item carries a deletedAt, so the document drops it and reads as empty even though that
    // instant is NaN.
    EXPECT_TRUE(TodoDocumentCoding::decode(file).isEmpty());
}

TEST(TodoItemCodingTest, TheNilUUIDIsAnID)
{
    const QString nil = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // The all-zero UUID is a valid id: it decodes, writes back in the same text and survives a
    // document round trip. A non-hex digit in the same shape is still refused.
    const TodoItem item = TodoItemCoding::decode(with(minimalItem(), "id", nil));
    EXPECT_TRUE(item.id.isNull());
    EXPECT_EQ(TodoItemCoding::encode(item).value(QStringLiteral("id")).toString(), nil);
    EXPECT_EQ(TodoDocumentCoding::decode(TodoDocumentCoding::encode({item})), QList<TodoItem>{item});
    EXPECT_NE(decodeError(with(minimalItem(), "id", QStringLiteral("00000000-0000-0000-0000-00000000000g"))), "<decoded>");
}

TEST(TodoItemCodingTest, AByteOrderMarkBeforeTheFileIsSkipped)
{
    const QByteArray json = QJsonDocument(QJsonArray{minimalItem()}).toJson();
    // Exactly one UTF-8 byte order mark before the JSON is skipped. A second one is not JSON white
    // space, so that parse fails. Encoding never writes a mark.
    const QList<TodoItem> items = TodoDocumentCoding::decode("\xEF\xBB\xBF" + json);
    EXPECT_EQ(items, TodoDocumentCoding::decode(json));
    EXPECT_FALSE(TodoDocumentCoding::encode(items).startsWith("\xEF\xBB\xBF"));
    EXPECT_THROW(TodoDocumentCoding::decode("\xEF\xBB\xBF\xEF\xBB\xBF" + json), TodoCodingError) << "only one is skipped";
}

TEST(TodoItemCodingTest, TextThatStartsWithAByteOrderMarkKeepsIt)
{
    // U+FEFF is no white space: a string may start with it, in any field.
    const QString mark(QChar(0xFEFF));
    TodoItem item = makeTodo(mark + QStringLiteral(" 장보기"));
    item.project = mark;
    item.notes = mark + mark + QStringLiteral("x");
    item.scheduledDate = mark + QStringLiteral("2026-01-02");
    item.origin = TodoOrigin{mark + QStringLiteral("watch")};
    item.extraFields.insert(mark + QStringLiteral("key"), TodoJSONValue(mark + QStringLiteral("value")));
    // Both our encoder's output and Qt's own serialisation of the encoded object must read back
    // equal. This shows the mark is skipped only at the start of the file and never inside string
    // values or keys.
    const QByteArray ours = TodoDocumentCoding::encode({item});
    const QByteArray another = QJsonDocument(QJsonArray{TodoItemCoding::encode(item)}).toJson();
    for (const QByteArray &bytes : {ours, another}) {
        SCOPED_TRACE(bytes.constData());
        EXPECT_EQ(TodoDocumentCoding::decode(bytes), QList<TodoItem>{item});
    }
    // Encoding what was decoded gives the same bytes, so rewriting an unchanged file changes
    // nothing.
    EXPECT_EQ(TodoDocumentCoding::encode(TodoDocumentCoding::decode(ours)), ours);
}

TEST(TodoItemCodingTest, UnknownKeysSurviveARoundTrip)
{
    const QJsonObject stored = with(with(minimalItem(), "menuBarDotTone", QStringLiteral("mint")), "tags",
                                    QJsonArray{QStringLiteral("a"), 2, QJsonValue::Null});
    // Unknown keys land in extraFields with their JSON values, including nested arrays and nulls,
    // and are written back as they came. deletedAt is consumed as the deletion marker and is never
    // re-emitted by the item encoder.
    const TodoItem item = TodoItemCoding::decode(with(stored, "deletedAt", QStringLiteral("0")));
    EXPECT_EQ(item.extraFields.size(), 2) << "deletedAt is reserved, never an extra field";
    const QJsonObject written = TodoItemCoding::encode(item);
    EXPECT_EQ(written.value(QStringLiteral("menuBarDotTone")), QJsonValue(QStringLiteral("mint")));
    EXPECT_EQ(written.value(QStringLiteral("tags")), (QJsonArray{QStringLiteral("a"), 2.0, QJsonValue::Null}));
    EXPECT_FALSE(written.contains(QStringLiteral("deletedAt")));
    EXPECT_EQ(TodoItemCoding::decode(written), item);
}

TEST(TodoItemCodingTest, WritingOmitsAbsentOptionalsAndUsesUpperCaseIDs)
{
    // The id is given in lower case and must come out upper case. Absent optionals are left out of
    // the output rather than written as null.
    TodoItem item = makeTodoWithID("6f9619ff-8b86-d011-b42d-00c04fc964ff", QStringLiteral("a"));
    QJsonObject written = TodoItemCoding::encode(item);
    EXPECT_EQ(written.value(QStringLiteral("id")).toString(), QLatin1String(anID));
    for (const char *key : {"scheduledDate", "startMinute", "deadlineDate", "project", "notes", "lastFailedAt", "archivedAt"})
        EXPECT_FALSE(written.contains(QLatin1String(key))) << key;
    // Present optionals are written even when zero. archivedAt 1.0 uses the same bit-pattern text
    // as the first date row.
    item.archivedAt = 1.0;
    item.startMinute = 0;
    written = TodoItemCoding::encode(item);
    EXPECT_EQ(written.value(QStringLiteral("archivedAt")).toString(), QStringLiteral("4607182418800017408"));
    EXPECT_EQ(written.value(QStringLiteral("startMinute")).toInteger(), 0);
}

TEST(TodoDocumentCodingTest, BothShapesAreReadAndDeletionRecordsDropped)
{
    const QJsonObject kept = minimalItem();
    const QJsonObject deleted = with(with(minimalItem(), "id", QStringLiteral("00000000-0000-0000-0000-000000000001")),
                                     "deletedAt", QStringLiteral("0"));
    // The same two entries appear as a bare array and as an object whose "items" array sits beside
    // other keys such as version, which are ignored. decodeStoredItems keeps the deletion record
    // with its deletedAt set; decode drops it.
    const QByteArray array = QJsonDocument(QJsonArray{kept, deleted}).toJson();
    const QByteArray object =
        QJsonDocument(QJsonObject{{QStringLiteral("items"), QJsonArray{kept, deleted}}, {QStringLiteral("version"), 9}}).toJson();
    for (const QByteArray &document : {array, object}) {
        const QList<StoredTodoItem> entries = TodoDocumentCoding::decodeStoredItems(document);
        ASSERT_EQ(entries.size(), 2);
        EXPECT_TRUE(entries[1].deletedAt.has_value());
        const QList<TodoItem> items = TodoDocumentCoding::decode(document);
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].title, QStringLiteral("장보기"));
    }
}

TEST(TodoDocumentCodingTest, OneBadItemMakesTheWholeDocumentUnreadable)
{
    // Decoding is all or nothing: one item without a title, an object with no "items" key,
    // truncated JSON or empty input each throw.
    const QByteArray bad = QJsonDocument(QJsonArray{minimalItem(), without(minimalItem(), "title")}).toJson();
    EXPECT_THROW(TodoDocumentCoding::decode(bad), TodoCodingError);
    EXPECT_THROW(TodoDocumentCoding::decode("{\"todos\": []}"), TodoCodingError);
    EXPECT_THROW(TodoDocumentCoding::decode("[{"), TodoCodingError);
    EXPECT_THROW(TodoDocumentCoding::decode(""), TodoCodingError);
}

TEST(TodoDocumentCodingTest, WritesAPrettySortedArrayThatReadsBackEqual)
{
    TodoItem item = makeTodo(QStringLiteral("a"));
    item.extraFields.insert(QStringLiteral("aardvark"), TodoJSONValue(true));
    item.extraFields.insert(QStringLiteral("zebra"), TodoJSONValue(TodoJSONValue::Object{{QStringLiteral("y"), 1.0}, {QStringLiteral("b"), 2.0}}));
    // The output is an indented array, and object keys are sorted, extra keys included. Here
    // "aardvark" sorts before known keys and "zebra" after them, and keys nested inside an extra
    // value are sorted too. The order check uses the first occurrence of each quoted key.
    const QByteArray bytes = TodoDocumentCoding::encode({item});
    EXPECT_TRUE(bytes.startsWith("[\n"));
    const QList<QByteArray> keys{"\"aardvark\"", "\"category\"", "\"createdAt\"", "\"id\"", "\"title\"", "\"updatedAt\"", "\"zebra\""};
    qsizetype last = -1;
    for (const QByteArray &key : keys) {
        const qsizetype at = bytes.indexOf(key);
        EXPECT_GT(at, last) << key.constData() << " out of order";
        last = at;
    }
    EXPECT_LT(bytes.indexOf("\"b\""), bytes.indexOf("\"y\"")) << "nested keys are sorted too";
    EXPECT_EQ(TodoDocumentCoding::decode(bytes), QList<TodoItem>{item});
}

TEST(TodoDocumentCodingTest, ExtremeValuesSurviveTheFile)
{
    // The title mixes a quote, a backslash, a tab, a control character, Hangul and an emoji that
    // needs a surrogate pair. Together these exercise JSON escaping in the writer.
    TodoItem item = makeTodo(QStringLiteral("quote \" backslash \\ tab \t bell \u0007 한글 😀"));
    item.failedCount = std::numeric_limits<qint64>::max();
    item.notes = QStringLiteral("line\nbreak");
    item.extraFields.insert(QStringLiteral("fraction"), TodoJSONValue(0.1));
    item.extraFields.insert(QStringLiteral("huge"), TodoJSONValue(1e300));
    item.extraFields.insert(QStringLiteral("nested"), TodoJSONValue(TodoJSONValue::Array{TodoJSONValue(TodoJSONValue::Object{}), TodoJSONValue()}));
    const QByteArray bytes = TodoDocumentCoding::encode({item});
    // The largest qint64 must appear as exact integer digits; going through a double would round
    // it.
    EXPECT_TRUE(bytes.contains("\"failedCount\": 9223372036854775807")) << bytes.constData();
    EXPECT_EQ(TodoDocumentCoding::decode(bytes), QList<TodoItem>{item});
    EXPECT_EQ(QJsonDocument::fromJson(bytes).array().at(0).toObject(), TodoItemCoding::encode(item))
        << "another JSON reader sees the same object";
}

TEST(TodoDocumentCodingTest, TodosOnOneDayShareTheDaysText)
{
    const auto on = [](const char *id, const char *day) {
        return with(with(minimalItem(), "id", QLatin1String(id)), "scheduledDate", QLatin1String(day));
    };
    // Equal day strings within one decode share a single string buffer, across scheduledDate and
    // deadlineDate alike. A different day keeps its own text.
    const QList<TodoItem> items = TodoDocumentCoding::decode(QJsonDocument(QJsonArray{
        on("00000000-0000-0000-0000-000000000001", "2026-12-01"),
        with(on("00000000-0000-0000-0000-000000000002", "2026-12-01"), "deadlineDate", QStringLiteral("2026-12-01")),
        on("00000000-0000-0000-0000-000000000003", "2026-12-02"),
    }).toJson());
    ASSERT_EQ(items.size(), 3);
    EXPECT_TRUE(items[0].scheduledDate->isSharedWith(*items[1].scheduledDate));
    EXPECT_TRUE(items[0].scheduledDate->isSharedWith(*items[1].deadlineDate));
    EXPECT_EQ(*items[2].scheduledDate, QStringLiteral("2026-12-02"));
}

TEST(TodoDocumentCodingTest, OtherDateFormsAreRewrittenAsBitPatterns)
{
    // An ISO createdAt is accepted on read, but writing always uses the bit-pattern form, here the
    // reference instant's digits from the first date test.
    const QByteArray document = QJsonDocument(QJsonArray{
        with(minimalItem(), "createdAt", QStringLiteral("2026-01-02T03:04:05.000Z")),
    }).toJson();
    const QByteArray rewritten = TodoDocumentCoding::encode(TodoDocumentCoding::decode(document));
    EXPECT_TRUE(rewritten.contains("\"createdAt\": \"4739901952995885056\"")) << rewritten.constData();
}

} // namespace
