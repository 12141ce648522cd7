#include <gtest/gtest.h>

#include "platform/text/money.h"

using quilbo::Money;

TEST(Money, ParsesTheSystemsNumberTexts) {
  struct Case { const char* text; std::int64_t raw; };
  const Case cases[] = {
      {"0", 0},
      {"1500", 15000000},
      {"1234.5", 12345000},
      {"-12.25", -122500},
      {"99.9999976158142", 1000000},  // a single-precision artefact rounds to 100
      {"0.00005", 0},                 // exactly half: ties to even (0)
      {"0.00015", 2},                 // exactly half: ties to even (2)
      {"0.000051", 1},                // just above half
      {"1,234,567.8", 12345678000},
      {" +3 ", 30000},
      {".5", 5000},
      {"1.5E+07", 150000000000},
      {"922337203685477.5807", INT64_MAX},
  };
  for (const auto& c : cases) {
    auto m = Money::parse(QString::fromUtf8(c.text));
    ASSERT_TRUE(m.has_value()) << c.text;
    EXPECT_EQ(m->raw(), c.raw) << c.text;
  }
}

TEST(Money, RefusesWhatIsNotANumber) {
  for (const char* bad : {"", "12a", "a12", "--1", "1.2.3", "1e", "922337203685477.5808", ",12", "1 2"}) {
    EXPECT_FALSE(Money::parse(QString::fromUtf8(bad)).has_value()) << bad;
  }
}

TEST(Money, FormatsPlainAndForDisplay) {
  EXPECT_EQ(Money().toPlainString(), "0");
  EXPECT_EQ(Money::fromUnits(1500).toPlainString(), "1500");
  EXPECT_EQ(Money::parse(u"1234.5")->toPlainString(), "1234.5");
  EXPECT_EQ(Money::parse(u"-12.25")->toPlainString(), "-12.25");
  EXPECT_EQ(Money::parse(u"-0.0001")->toPlainString(), "-0.0001");
  EXPECT_EQ(Money::parse(u"1234567.891")->format(2, true), "1,234,567.89");
  EXPECT_EQ(Money::parse(u"-1234.5")->format(0, true), "-1,234");  // .5 ties to even
  EXPECT_EQ(Money::parse(u"-0.4")->format(0, false), "0");
  EXPECT_EQ(Money::parse(u"2.5")->rounded(0).toPlainString(), "2");
  EXPECT_EQ(Money::parse(u"3.5")->rounded(0).toPlainString(), "4");
}

TEST(Money, ArithmeticStaysExact) {
  Money sum;
  for (int i = 0; i < 10; ++i) sum += *Money::parse(u"0.1");
  EXPECT_EQ(sum, Money::fromUnits(1));
  // Amounts far beyond 32 bits of ten-thousandths.
  EXPECT_EQ((Money::fromUnits(5000000000) - Money::fromUnits(1)).toPlainString(), "4999999999");
  // Amount times a rate, rounded half to even at the fourth decimal.
  EXPECT_EQ(Money::parse(u"100.01")->multipliedBy(*Money::parse(u"0.125")).toPlainString(), "12.5012");
  EXPECT_EQ(Money::parse(u"0.0001")->multipliedBy(*Money::parse(u"0.5")).raw(), 0);
  EXPECT_EQ(Money::parse(u"0.0003")->multipliedBy(*Money::parse(u"0.5")).raw(), 2);
}
