/*
 * Table-driven checks that Korean and English phrases become recurrence rules and reminder
 * settings, or are refused. RepeatExpression::parse yields a rule, compared by its RRULE text, and
 * a fromCompletion flag. RepeatExpression::continuesWith decides whether a following word extends
 * a repeat phrase. ReminderExpression::parse yields minute offsets and a deadline-morning flag.
 */
#include "ReminderExpression.h"
#include "RepeatExpression.h"

#include <gtest/gtest.h>

namespace {

TEST(RepeatExpressionTest, KoreanAndEnglishWordsMakeTheirRules)
{
    const struct {
        const char *words;
        // A null rule means the words must be refused.
        const char *rule; // null: refused
        // Set where the phrase counts the repeat from completion, as "!" and "완료 후" do.
        bool fromCompletion = false;
    } rows[] = {
        {"매일", "FREQ=DAILY"},
        {"daily", "FREQ=DAILY"},
        {"평일", "FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR"},
        {"주말", "FREQ=WEEKLY;BYDAY=SA,SU"},
        {"매주", "FREQ=WEEKLY"},
        {"매주 월,수", "FREQ=WEEKLY;BYDAY=MO,WE"},
        {"매주 수 월", "FREQ=WEEKLY;BYDAY=MO,WE"},
        {"매주 월수금", "FREQ=WEEKLY;BYDAY=MO,WE,FR"},
        {"weekly mon,thu", "FREQ=WEEKLY;BYDAY=MO,TH"},
        {"격주", "FREQ=WEEKLY;INTERVAL=2"},
        {"격주 화", "FREQ=WEEKLY;INTERVAL=2;BYDAY=TU"},
        {"3주마다 금요일", "FREQ=WEEKLY;INTERVAL=3;BYDAY=FR"},
        {"3일마다", "FREQ=DAILY;INTERVAL=3"},
        {"매월", "FREQ=MONTHLY"},
        {"매월 15일", "FREQ=MONTHLY;BYMONTHDAY=15"},
        {"매월 말일", "FREQ=MONTHLY;BYMONTHDAY=-1"},
        {"격월", "FREQ=MONTHLY;INTERVAL=2"},
        {"6개월마다", "FREQ=MONTHLY;INTERVAL=6"},
        {"매년", "FREQ=YEARLY"},
        {"매일!", "FREQ=DAILY", true},
        {"3일마다 완료 후", "FREQ=DAILY;INTERVAL=3", true},
        {"FREQ=MONTHLY;BYDAY=2TU", "FREQ=MONTHLY;BYDAY=2TU"},
        {"가끔", nullptr},
        {"매주 월,가", nullptr},
        {"매월 32일", nullptr},
        {"매년 3월", nullptr},
        {"0일마다", nullptr},
        {"FREQ=HOURLY", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.words);
        const std::optional<RepeatExpression::Repeat> repeat = RepeatExpression::parse(QString::fromUtf8(row.words));
        if (!row.rule) {
            // gtest evaluates the streamed message only when the check fails, and then repeat
            // holds a value, so dereferencing it is valid.
            EXPECT_FALSE(repeat) << repeat->rule.text().toStdString();
            continue;
        }
        ASSERT_TRUE(repeat);
        EXPECT_EQ(repeat->rule.text().toStdString(), row.rule);
        EXPECT_EQ(repeat->fromCompletion, row.fromCompletion);
    }
    // A weekday list may follow 매주 and 말일 may follow 매월. A weekday after 매일, or an ordinary word
    // such as 보고서, does not continue the phrase.
    EXPECT_TRUE(RepeatExpression::continuesWith(QStringLiteral("매주"), QStringLiteral("월,수")));
    EXPECT_TRUE(RepeatExpression::continuesWith(QStringLiteral("매월"), QStringLiteral("말일")));
    EXPECT_FALSE(RepeatExpression::continuesWith(QStringLiteral("매일"), QStringLiteral("월")));
    EXPECT_FALSE(RepeatExpression::continuesWith(QStringLiteral("매주"), QStringLiteral("보고서")));
}

TEST(ReminderExpressionTest, WordsBeforeTheStartAndTheDeadline)
{
    const struct {
        const char *words;
        // Offsets in minutes, in the order written: "15m,2h" gives 15 and 2×60 = 120, and 1일전
        // gives 24×60 = 1440.
        QList<int> minutes;
        // Set where a 마감 or 마감일 word asks for a reminder on the deadline morning.
        bool deadline = false;
        // A weeks unit, an oversized count and empty text are each refused.
        bool refused = false;
    } rows[] = {
        {"10분전", {10}},
        {"10분 전", {10}},
        {"정각", {0}},
        {"1시간전", {60}},
        {"1일전", {1440}},
        {"하루 전", {1440}},
        {"15m,2h", {15, 120}},
        {"마감일", {}, true},
        {"30분전, 마감", {30}, true},
        {"5주전", {}, false, true},
        {"99999분전", {}, false, true},
        {"", {}, false, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.words);
        const std::optional<TodoReminders> reminders = ReminderExpression::parse(QString::fromUtf8(row.words));
        if (row.refused) {
            EXPECT_FALSE(reminders);
            continue;
        }
        ASSERT_TRUE(reminders);
        EXPECT_EQ(reminders->minutesBefore, row.minutes);
        EXPECT_EQ(reminders->onDeadlineMorning, row.deadline);
    }
}

} // namespace
