#include "SystemErrorText.h"

#include "TodoCodingError.h"
#include "TodoDocumentCoding.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemErrorTextTest, WhyATodoFileDoesNotReadIsSaidInKorean)
{
    // Given todo files that do not read, the reader's English reason becomes Korean, naming the key where there is one.
    struct Row {
        const char *name;
        QByteArray file;
        QString korean;
    };
    const Row rows[] = {
        {"not_json", "[{\"title\": ", QStringLiteral("JSON 문법에 맞지 않아요")},
        {"not_a_list", "\"todos\"", QStringLiteral("할 일 목록(배열)이 아니에요")},
        {"items_not_a_list", "{\"items\": 3}", QStringLiteral("\"items\"가 배열이 아니에요")},
        {"todo_not_an_object", "[3]", QStringLiteral("할 일 하나가 객체가 아니에요")},
        {"wrong_kind", "[{\"id\": \"8F0E0C1A-6F1B-4C39-9E55-1D2B3C4D5E6F\", \"title\": 3}]",
         QStringLiteral("할 일의 \"title\" 값이 맞는 종류가 아니에요")},
        {"missing_id", "[{\"title\": \"a\"}]", QStringLiteral("할 일에 \"id\" 값이 없어요")},
        {"bad_uuid", "[{\"id\": \"x\", \"title\": \"a\"}]", QStringLiteral("할 일 ID가 UUID가 아니에요: x")},
    };
    for (const Row &row : rows) {
        try {
            TodoDocumentCoding::decode(row.file);
            ADD_FAILURE() << row.name << " decoded";
        } catch (const TodoCodingError &error) {
            const QString korean = SystemErrorText::korean(QString::fromUtf8(error.what()));
            EXPECT_EQ(korean, row.korean) << row.name << ": " << error.what();
        }
    }
}

TEST(SystemErrorTextTest, SystemPhrasesAndLockStepsStillBecomeKorean)
{
    // Given a lock failure and a text no rule knows, the first is put into Korean and the second kept.
    EXPECT_EQ(SystemErrorText::korean(QStringLiteral("Todo file open failed for /x/todos.json: Permission denied")),
              QStringLiteral("할 일 파일 작업(open)이 실패했어요 (/x/todos.json): 권한이 없어요"));
    EXPECT_EQ(SystemErrorText::korean(QStringLiteral("something else")), QStringLiteral("something else"));
}

} // namespace
