#include <gtest/gtest.h>

#include <functional>
#include <random>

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

// Every operation against the same operation on 128-bit integers, over
// random operands spread across the whole 64-bit range and near its ends
// (fixed seed): either the exact result, or MoneyOverflow when the result
// does not fit. Never a wrapped value.
TEST(Money, ArithmeticNeverWraps) {
  std::mt19937_64 random(20240429);
  auto operand = [&]() -> std::int64_t {
    switch (random() % 4) {
      case 0: return static_cast<std::int64_t>(random());                       // anywhere
      case 1: return INT64_MAX - static_cast<std::int64_t>(random() % 100000);  // near the top
      case 2: return INT64_MIN + static_cast<std::int64_t>(random() % 100000);  // near the bottom
      default: return static_cast<std::int64_t>(random() % 2000001) - 1000000;  // small
    }
  };
  auto expect = [](__int128 exact, const std::function<Money()>& op, const char* what, std::int64_t a, std::int64_t b) {
    if (exact >= INT64_MIN && exact <= INT64_MAX) {
      EXPECT_EQ(op().raw(), static_cast<std::int64_t>(exact)) << what << ' ' << a << ' ' << b;
    } else {
      EXPECT_THROW(op(), quilbo::MoneyOverflow) << what << ' ' << a << ' ' << b;
    }
  };
  for (int i = 0; i < 20000; ++i) {
    const std::int64_t a = operand(), b = operand();
    const Money x = Money::fromRaw(a), y = Money::fromRaw(b);
    expect(static_cast<__int128>(a) + b, [&] { return x + y; }, "+", a, b);
    expect(static_cast<__int128>(a) - b, [&] { return x - y; }, "-", a, b);
    expect(-static_cast<__int128>(a), [&] { return -x; }, "neg", a, b);
    expect(static_cast<__int128>(a) + b, [&] { Money s = x; s += y; return s; }, "+=", a, b);
    expect(static_cast<__int128>(a) - b, [&] { Money s = x; s -= y; return s; }, "-=", a, b);
    // A rate of up to 10 (a currency's rate) times any amount.
    const std::int64_t rate = static_cast<std::int64_t>(random() % 100001);
    const __int128 product = static_cast<__int128>(a) * rate;
    __int128 q = product / Money::kScale, r = product % Money::kScale;
    if (r < 0) { r += Money::kScale; q -= 1; }
    if (2 * r > Money::kScale || (2 * r == Money::kScale && q % 2 != 0)) q += 1;
    expect(q, [&] { return x.multipliedBy(Money::fromRaw(rate)); }, "*", a, rate);
  }
  EXPECT_THROW(Money::fromRaw(INT64_MAX).rounded(0), quilbo::MoneyOverflow);
  EXPECT_THROW(Money::fromUnits(INT64_MAX / 1000), quilbo::MoneyOverflow);
}

TEST(Money, TheStatedRanges) {
  EXPECT_EQ(Money::amountLimit().format(4, true), "999,999,999,999.9999");
  EXPECT_EQ(Money::totalLimit().format(4, true), "99,999,999,999,999.9999");
  // Cut to fewer decimals, never rounded up past the limit.
  EXPECT_EQ(Money::amountLimit(2).format(4, true), "999,999,999,999.9900");
  EXPECT_EQ(Money::amountLimit(0).format(4, true), "999,999,999,999.0000");
  EXPECT_EQ(Money::amountLimit(4), Money::amountLimit());
  EXPECT_EQ(Money::totalLimit(2).format(4, true), "99,999,999,999,999.9900");
  struct Case {
    const char* text;
    bool amount, total;
  };
  const Case cases[] = {{"999999999999.9999", true, true},          {"-999999999999.9999", true, true},
                        {"1000000000000", false, true},             {"-1000000000000", false, true},
                        {"99999999999999.9999", false, true},       {"-99999999999999.9999", false, true},
                        {"100000000000000", false, false},          {"922337203685477.5807", false, false},
                        {"-922337203685477.5807", false, false}};
  for (const Case& c : cases) {
    const Money m = *Money::parse(QString::fromUtf8(c.text));
    EXPECT_EQ(m.withinAmountRange(), c.amount) << c.text;
    EXPECT_EQ(m.withinTotalRange(), c.total) << c.text;
  }
  // Two totals at the limit add up without coming near 64 bits.
  EXPECT_EQ((Money::totalLimit() + Money::totalLimit()).raw(), 2 * Money::totalLimit().raw());
}
