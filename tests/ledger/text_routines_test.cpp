/*
 * Checks the text routines against worked cases: dates with or without separators, month and day
 * clamping, the leap-year rule, null-to-zero conversion and splitting at the first blank.
 * NormalizeDateText takes the current year, which decides the century of a two-digit year.
 */
#include <gtest/gtest.h>

#include "ledger_fixture.h"
#include "platform/text/text_routines.h"

using namespace quilbo::text;

// Digit-only input reads eight digits as YYYYMMDD and six as YYMMDD, with five or seven digits
// ending in a one-digit day. The month is clamped to 1..12 and the day to the month's last day, so
// 20241331 gives 2024/12/31 and 20230229 gives 2023/02/28. Fewer than five digits give the empty
// text.
TEST(TextRoutines, NormalizeDateText) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"2024/04/15", "2024/04/15"},
      {"20230229", "2023/02/28"},
      {"20240229", "2024/02/29"},
      {"20241331", "2024/12/31"},
      {"20240000", "2024/01/01"},
      {"990101", "1999/01/01"},
      {"700101", "2070/01/01"},
      {"710101", "1971/01/01"},
      {"24011", "2024/01/01"},             // five digits: one-digit day
      {"2024011", "2024/01/01"},           // seven digits: one-digit day
      {"202401159999", "2024/01/15"},      // digits after the eighth ignored
      {"1234", ""},
      {"abc", ""},
      {"", ""},
      // Separated texts are read by their parts.
      {"2024/4/5", "2024/04/05"},
      {"2024-4-30", "2024/04/30"},
      {"2024年2月30日", "2024/02/29"},
      {"24/4/5", "2024/04/05"},
      {"2024/04/15 00:00:00", "2024/04/15"},
      {"2024/0415", "2024/04/15"},         // two groups: the digits count
  };
  // With current year 2024, "70" gives 2070 and "71" gives 1971; with 2150, "70" gives 2170; with
  // 1999, "24" gives 1924.
  for (const auto& c : cases) EXPECT_EQ(NormalizeDateText(QString::fromUtf8(c.in), 2024), c.out) << c.in;
  // The century of a two-digit year up to 70 follows the current year.
  EXPECT_EQ(NormalizeDateText("700101", 2150), "2170/01/01");
  EXPECT_EQ(NormalizeDateText("24/4/5", 1999), "1924/04/05");
}

// Blank and empty give the empty text. Otherwise the leading number is rounded (7.6 gives 08),
// trailing text is dropped (3x gives 03), and the result is clamped to 1..12 and padded to two
// digits.
TEST(TextRoutines, NormalizeMonth) {
  const std::pair<const char*, const char*> cases[] = {
      {" ", ""}, {"", ""}, {"0", "01"}, {"-3", "01"}, {"13", "12"}, {"7", "07"}, {"12", "12"}, {"7.6", "08"}, {"3x", "03"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormalizeMonth(in), out) << in;
}

// The result is the day padded to two digits and clamped between 1 and the month's last day; 1900
// is not a leap year. The day argument is rewritten only when its value changes: empty or "0"
// becomes "01" and April "31" becomes "30", while "5" stays "5" though the result is "05".
TEST(TextRoutines, NormalizeDayClampsAndWritesBack) {
  struct Case {
    const char* year;
    const char* month;
    const char* day;
    const char* result;
    const char* dayAfter;
  };
  const Case cases[] = {
      {"2024", "04", "", "01", "01"},    {"2024", "4", "31", "30", "30"},  {"1900", "2", "29", "28", "28"},
      {"2000", "2", "29", "29", "29"},   {"2023", "12", "5", "05", "5"},   {"2024", "13", "31", "30", "30"},
      {"2024", "01", "0", "01", "01"},   {"2024", "07", "31", "31", "31"},
  };
  for (const auto& c : cases) {
    QString day = c.day;
    EXPECT_EQ(NormalizeDay(c.year, c.month, day), c.result) << c.year << "/" << c.month << "/" << c.day;
    EXPECT_EQ(day, c.dayAfter) << c.year << "/" << c.month << "/" << c.day;
  }
}

// Gregorian rule: divisible by 4, except centuries not divisible by 400; year 0 counts as leap.
TEST(TextRoutines, IsLeapYear) {
  const std::pair<int, bool> cases[] = {{2024, true}, {2023, false}, {1900, false}, {2000, true}, {0, true}, {2100, false}};
  for (const auto& [year, leap] : cases) EXPECT_EQ(IsLeapYear(year), leap) << year;
}

// Only a null variant, a null string or an empty string becomes 0; "0", a blank and "abc" come
// back equal and with the same type.
TEST(TextRoutines, NullToZero) {
  EXPECT_EQ(NullToZero(QVariant()), QVariant(0));
  EXPECT_EQ(NullToZero(QVariant(QString())), QVariant(0));
  EXPECT_EQ(NullToZero(QVariant(QString(""))), QVariant(0));
  for (const QVariant& v : {QVariant(0), QVariant(QString("0")), QVariant(QString(" ")), QVariant(QString("abc"))}) {
    const QVariant r = NullToZero(v);
    EXPECT_EQ(r.typeId(), v.typeId());
    EXPECT_EQ(r, v);
  }
}

// Outer ASCII blanks are trimmed and the text splits at the first blank, with rest keeping any
// further leading blank. Without a blank, rest is set empty, overwriting "stale", and the
// ideographic space does not split.
TEST(TextRoutines, SplitAtFirstSpace) {
  struct Case {
    const char* in;
    const char* first;
    const char* rest;
  };
  const Case cases[] = {
      {"  001 现金 ", "001", "现金"},
      {"001  现金", "001", " 现金"},
      {"现金", "现金", ""},
      {"001\u3000现金", "001\u3000现金", ""},  // only the ASCII blank separates
      {"", "", ""},
  };
  for (const auto& c : cases) {
    QString rest = "stale";
    EXPECT_EQ(SplitAtFirstSpace(QString::fromUtf8(c.in), rest), QString::fromUtf8(c.first)) << c.in;
    EXPECT_EQ(rest, QString::fromUtf8(c.rest)) << c.in;
  }
}
