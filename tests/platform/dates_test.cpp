/*
 * Checks the date text helpers in the slash form "yyyy/MM/dd": a strict round trip that refuses
 * impossible or unpadded dates, month and year adding clamped to the month's end, month spans, and
 * the labelled month forms.
 */
#include <gtest/gtest.h>

#include "platform/text/dates.h"

using namespace quilbo::dates;

TEST(Dates, TextRoundTripAndRefusals) {
  EXPECT_EQ(ToText(QDate(2024, 2, 29)), "2024/02/29");
  EXPECT_EQ(FromText(u"2024/02/29"), QDate(2024, 2, 29));
  EXPECT_FALSE(FromText(u"2023/02/29"));
  EXPECT_FALSE(FromText(u"2024/2/29"));
  EXPECT_FALSE(FromText(u""));
  EXPECT_EQ(ToText(QDate()), "");
}

// Adding keeps the day when it can and otherwise takes the target month's last day: Jan 31 plus
// one month gives Feb 29 in 2024 and Feb 28 in 2023.
TEST(Dates, AddingClampsToMonthEnd) {
  EXPECT_EQ(AddMonths(QDate(2024, 1, 31), 1), QDate(2024, 2, 29));
  EXPECT_EQ(AddMonths(QDate(2023, 1, 31), 1), QDate(2023, 2, 28));
  EXPECT_EQ(AddYears(QDate(2024, 2, 29), 1), QDate(2025, 2, 28));
  EXPECT_EQ(AddMonthsToMonth("2024/11", 3), "2025/02");
  EXPECT_EQ(AddMonthsToMonth("2024/01", -1), "2023/12");
  // The span counts both end months, so 2024/04 to 2025/03 is 12; an end before the start gives 0.
  EXPECT_EQ(MonthSpan("2024/04", "2025/03"), 12);
  EXPECT_EQ(MonthSpan("2024/04", "2025/04"), 13);  // a year starting mid-month
  EXPECT_EQ(MonthSpan("2025/04", "2024/04"), 0);
}

TEST(Dates, MonthLabels) {
  EXPECT_EQ(MonthLabel("2009/04"), "2009年4月");
  EXPECT_EQ(MonthLabel("2009/10"), "2009年10月");
  EXPECT_EQ(MonthFromLabel("2009年4月"), "2009/04");
  EXPECT_EQ(MonthFromLabel("2009年12月"), "2009/12");
  EXPECT_FALSE(MonthFromLabel("2009年13月"));
  EXPECT_FALSE(MonthFromLabel("2009/04"));
  // OpeningMonth gives month 00 of the start's year, which sorts before that year's month 01 as
  // text.
  EXPECT_EQ(OpeningMonth("2009/04/01"), "2009/00");
  EXPECT_TRUE(QString("2009/00") < QString("2009/01"));
  EXPECT_EQ(PrintedDate(QDate(2009, 4, 1)), "2009年04月01日");
}
