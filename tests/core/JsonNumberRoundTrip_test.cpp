// Every JSON number is read, and what is written reads back to the same
// binary64: in extra fields and in date fields, through the todo file and the
// sync codec. Random values plus the edges where writers and readers disagree.
#include "JsonTextWriter.h"
#include "LocalSyncCodec.h"
#include "TodoCodingError.h"
#include "TodoDocumentCoding.h"
#include "TodoTestSupport.h"
#include "UnstorableTodoError.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {

using Limits = std::numeric_limits<double>;

// Fixed, so a failure can be replayed; the edges are where bugs were.
std::vector<double> sampleNumbers()
{
    std::vector<double> numbers{
        0.0, -0.0, Limits::denorm_min(), -Limits::denorm_min(), Limits::min() - Limits::denorm_min(), Limits::min(),
        Limits::max(), -Limits::max(), std::nextafter(Limits::max(), 0.0), 0.1, 1e-7, 1.5, 123456.5, 1e20, 1e21,
        1.2345678901234568e20,
    };
    for (const double power : {0x1p53, 0x1p63, 0x1p64}) {
        for (const double around : {std::nextafter(power, 0.0), power, std::nextafter(power, Limits::infinity()), power - 1,
                                    power + 2}) {
            numbers.push_back(around);
            numbers.push_back(-around);
        }
    }
    std::mt19937_64 random(20261213);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_int_distribution<std::int64_t> integers(-(std::int64_t(1) << 62), std::int64_t(1) << 62);
    while (numbers.size() < 4000) {
        const double pattern = std::bit_cast<double>(bits(random)); // every exponent alike
        if (std::isfinite(pattern))
            numbers.push_back(pattern);
        numbers.push_back(static_cast<double>(integers(random)) * 8); // whole numbers of every size up to 2^65
    }
    return numbers;
}

QByteArray numberText(double number)
{
    JsonTextWriter writer(JsonTextWriter::Style::compact);
    writer.number(number);
    return writer.take();
}

TodoItem itemWithExtras(double number)
{
    TodoItem item = makeTodo(QStringLiteral("숫자"));
    item.extraFields = {{QStringLiteral("n"), number},
                        {QStringLiteral("list"), TodoJSONValue::Array{number, -number, QStringLiteral("1e400")}},
                        {QStringLiteral("nested"), TodoJSONValue::Object{{QStringLiteral("x"), number}}}};
    return item;
}

TodoItem itemWithDates(Instant instant)
{
    TodoItem item = makeTodo(QStringLiteral("날짜"));
    item.lastFailedAt = instant;
    item.archivedAt = instant;
    item.updatedAt = instant;
    return item;
}

// encode → decode gives the same value, and encoding that gives the same bytes.
void expectStableInTodoFile(const TodoItem &item)
{
    const QByteArray written = TodoDocumentCoding::encode({item});
    const QList<TodoItem> read = TodoDocumentCoding::decode(written);
    ASSERT_EQ(read.size(), 1) << written.constData();
    EXPECT_EQ(read.first(), item) << written.constData();
    EXPECT_EQ(TodoDocumentCoding::encode(read), written);
}

void expectStableInSyncMessage(const TodoItem &item)
{
    const QByteArray written = LocalSyncCodec::encode(item);
    const TodoItem read = LocalSyncCodec::decode<TodoItem>(written);
    EXPECT_EQ(read, item) << written.constData();
    EXPECT_EQ(LocalSyncCodec::encode(read), written);
}

TEST(JsonNumberRoundTripTest, ExtraFieldNumbersSurviveBitForBit)
{
    for (const double number : sampleNumbers()) {
        SCOPED_TRACE(numberText(number).constData());
        expectStableInTodoFile(itemWithExtras(number));
        expectStableInSyncMessage(itemWithExtras(number));
    }
}

TEST(JsonNumberRoundTripTest, WholeNumbersFromTwoToThe53AreWrittenWithAnExponent)
{
    // Plain digits of that size are integers to most readers, and beyond 64
    // bits many refuse them.
    EXPECT_EQ(numberText(18446744073709551615.0), "1.8446744073709552e+19");
    EXPECT_EQ(numberText(-9223372036854775808.0), "-9.223372036854776e+18");
    EXPECT_EQ(numberText(1.2345678901234568e20), "1.2345678901234568e+20");
    EXPECT_EQ(numberText(9007199254740991.0), "9007199254740991");
    EXPECT_EQ(numberText(-0.0), "-0.0");
    EXPECT_EQ(numberText(0.0), "0");
}

TEST(JsonNumberRoundTripTest, EveryNumberLiteralIsReadAsTheNearestBinary64)
{
    const std::pair<QByteArray, double> rows[] = {
        {"18446744073709551615", 18446744073709551615.0},
        {"18446744073709551616", 0x1p64},
        {"18446744073709552000", 0x1p64},
        {"-9223372036854775808", -0x1p63},
        {"-9223372036854775809", -0x1p63},
        {"-9223372036854776000", -0x1p63},
        {"100000000000000000000", 1e20},
        {"123456789012345680000", 1.2345678901234568e20},
        {"-0.0", -0.0},
        {"17976931348623157" + QByteArray(292, '0'), Limits::max()}, // all 309 digits of the largest double
    };
    for (const auto &[literal, expected] : rows) {
        SCOPED_TRACE(literal.constData());
        const QByteArray file = QByteArray(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"t","isCompleted":false,)")
            + R"("createdAt":"0","s":"12345678901234567890123 \"99999999999999999999\"","n":[)" + literal + "]}]";
        const QList<TodoItem> items = TodoDocumentCoding::decode(file);
        ASSERT_EQ(items.size(), 1);
        const TodoJSONValue numbers = items.first().extraFields.value(QStringLiteral("n"));
        const TodoJSONValue::Array &list = *numbers.array();
        ASSERT_EQ(list.size(), 1);
        const double number = *list[0].number();
        EXPECT_EQ(std::bit_cast<std::uint64_t>(number), std::bit_cast<std::uint64_t>(expected));
        EXPECT_EQ(*items.first().extraFields.value(QStringLiteral("s")).string(),
                  QStringLiteral(R"(12345678901234567890123 "99999999999999999999")"))
            << "digits inside strings stay untouched";
    }
    // Beyond binary64's range there is no number to keep: refused, not stored as infinity.
    EXPECT_THROW(TodoDocumentCoding::decode(R"([{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"t",)"
                                            R"("isCompleted":false,"createdAt":"0","n":1e400}])"),
                 TodoCodingError);
}

TEST(JsonNumberRoundTripTest, DatesOfEveryBitPatternAreKeptOrDroppedStably)
{
    // A date that is no instant (beyond the calendar) is never written to
    // the todo file (whose lenient reader would drop it, see
    // TodoItemCodingTest) and is refused by the sync codec; the rest survive
    // bit for bit, and a second round changes nothing.
    for (const double number : sampleNumbers()) {
        SCOPED_TRACE(numberText(number).constData());
        const TodoItem item = itemWithDates(number);
        if (InstantClock::isRepresentable(number)) {
            expectStableInTodoFile(item);
            expectStableInSyncMessage(item);
            continue;
        }
        EXPECT_THROW(TodoDocumentCoding::encode({item}), UnstorableTodoError);
        EXPECT_THROW(LocalSyncCodec::decode<TodoItem>(LocalSyncCodec::encode(item)), TodoCodingError);
    }
}

TEST(JsonNumberRoundTripTest, DatesGivenAsNumbersFollowTheSameRule)
{
    // A JSON number in a date field is seconds since 1970, read like any other number.
    for (const double number : sampleNumbers()) {
        SCOPED_TRACE(numberText(number).constData());
        const Instant expected = InstantClock::fromUnixSeconds(number);
        const QByteArray item = R"({"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","title":"t","isCompleted":false,)"
                                R"("createdAt":"0","archivedAt":)" + numberText(number) + "}";
        const QList<TodoItem> fromFile = TodoDocumentCoding::decode("[" + item + "]");
        ASSERT_EQ(fromFile.size(), 1);
        if (!InstantClock::isRepresentable(expected)) {
            EXPECT_FALSE(fromFile.first().archivedAt);
            EXPECT_THROW(LocalSyncCodec::decode<TodoItem>(item), TodoCodingError);
            continue;
        }
        ASSERT_TRUE(fromFile.first().archivedAt);
        EXPECT_TRUE(InstantClock::isIdentical(*fromFile.first().archivedAt, expected));
        EXPECT_EQ(LocalSyncCodec::decode<TodoItem>(item), fromFile.first());
        expectStableInTodoFile(fromFile.first());
    }
}

} // namespace
