#include "JsonMemberText.h"

#include <gtest/gtest.h>

#include <optional>

TEST(JsonMemberText, FindsTheValueTextAlongAPath)
{
    // Scenario: the raw text of a member is found by object keys, as QJsonDocument would resolve them.
    const struct {
        const char *name;
        QByteArray json;
        QStringList path;
        std::optional<QByteArray> expected;
    } rows[] = {
        {"top-level number", R"({"a":1,"revision":18446744073709551615})", {"revision"}, "18446744073709551615"},
        {"nested object", R"({"document":{"revision":7,"x":[]},"revision":1})", {"document", "revision"}, "7"},
        {"white space and byte order mark", "\xEF\xBB\xBF { \"r\" :\n 12 \t}", {"r"}, "12"},
        {"last duplicate wins", R"({"r":1,"r":2})", {"r"}, "2"},
        {"escaped key", R"({"r":1,"\u0072":3})", {"r"}, "3"},
        {"key text inside a string is not a key", R"({"s":"\"r\":5","r":6})", {"r"}, "6"},
        {"same key deeper down is not the member", R"({"items":[{"r":5}],"r":6})", {"r"}, "6"},
        {"container value", R"({"a":{"b":[1,{"c":"]"}]}})", {"a"}, R"({"b":[1,{"c":"]"}]})"},
        {"missing key", R"({"a":1})", {"r"}, std::nullopt},
        {"path through a non-object", R"({"a":[1]})", {"a", "r"}, std::nullopt},
        {"empty object", "{}", {"r"}, std::nullopt},
        {"truncated text", R"({"r":1,"s":"abc)", {"r"}, std::nullopt},
        {"unterminated escape", "{\"r\":1,\"s\":\"\\", {"r"}, std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QByteArrayView> found = JsonMemberText::find(row.json, row.path);
        ASSERT_EQ(found.has_value(), row.expected.has_value());
        if (found) {
            EXPECT_EQ(found->toByteArray().toStdString(), row.expected->toStdString());
        }
    }
}
