#include "ui/DateText.h"

#include <gtest/gtest.h>

namespace {

struct DateTextCase {
    const char *name;
    QLocale locale;
    QString monthDay;
    QString monthDayWeekday;
    QString yearMonth;
    QString shortWeekday;
};

} // namespace

// The forms the week, day and month titles use, in Korean and in another
// language, for a Monday in December.
TEST(DateTextTest, FormsFollowTheLocale)
{
    const QDate monday(2026, 12, 14);
    const DateTextCase cases[] = {
        {"korean", QLocale(QLocale::Korean, QLocale::SouthKorea), QStringLiteral("12월 14일"),
         QStringLiteral("12월 14일 월요일"), QStringLiteral("2026년 12월"), QStringLiteral("월")},
        {"english", QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("Dec 14"),
         QStringLiteral("December 14, Monday"), QStringLiteral("December 2026"), QStringLiteral("Mon")},
    };
    for (const DateTextCase &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DateText::monthDay(monday, row.locale), row.monthDay);
        EXPECT_EQ(DateText::monthDayWeekday(monday, row.locale), row.monthDayWeekday);
        EXPECT_EQ(DateText::yearMonth(monday, row.locale), row.yearMonth);
        EXPECT_EQ(DateText::shortWeekday(monday, row.locale), row.shortWeekday);
    }
}

// A system without a locale (C or POSIX, as in a bare session) shows Korean;
// any other is kept.
TEST(DateTextTest, NoSystemLocaleMeansKorean)
{
    EXPECT_EQ(DateText::userLocale(QLocale::c()).language(), QLocale::Korean);
    EXPECT_EQ(DateText::userLocale(QLocale(QLocale::German)).language(), QLocale::German);
}
