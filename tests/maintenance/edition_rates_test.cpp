// The pure parts of the edition exchange: character codes and exact rate
// conversion.
#include <gtest/gtest.h>

#include "maintenance/edition_exchange.h"

using namespace quilbo;
using maintenance::CharacterCodec;
using maintenance::CharacterList;

namespace {

// Dereferences the parse, so every text given must be a valid amount.
Money M(const char* text) { return *Money::parse(QString::fromLatin1(text)); }

// Four entries coded 0001 to 0004 in list order; the Chinese list is a, 中, 文, space and the
// Japanese list is A, 日, 本, _.
CharacterCodec SmallCodec() {
  return CharacterCodec(ledger::CharacterTable{{"a", "中", "文", " "}, {"A", "日", "本", "_"}});
}

}  // namespace

// Results keep four decimals, and exact halves go to the even digit: 0.0015/10 = 0.00015 gives
// 0.0002, and 0.0025/10 = 0.00025 also gives 0.0002.
TEST(EditionRates, AmountsAreDividedExactlyAndRoundedHalfToEven) {
  struct Case {
    const char* amount;
    const char* rate;
    const char* expected;
  };
  const Case cases[] = {
      {"1500", "20", "75"},
      {"1500", "15", "100"},
      {"-1500", "15", "-100"},
      {"1000000", "7", "142857.1429"},
      {"123456789.1234", "15", "8230452.6082"},
      {"0.0005", "10", "0"},       // half: to the even 0
      {"0.0015", "10", "0.0002"},  // half: to the even 2
      {"-0.0015", "10", "-0.0002"},
      {"0.0025", "10", "0.0002"},
      {"0", "3", "0"},
      {"1", "0.0001", "10000"},
      {"100", "3", "33.3333"},
      {"200", "3", "66.6667"},
  };
  for (const Case& c : cases) {
    const std::optional<Money> out = maintenance::ConvertByRate(M(c.amount), M(c.rate));
    ASSERT_TRUE(out.has_value()) << c.amount << " at " << c.rate;
    EXPECT_EQ(out->toPlainString().toStdString(), c.expected) << c.amount << " at " << c.rate;
  }
  // No conversion by a rate that is not positive, and none that would not fit.
  EXPECT_FALSE(maintenance::ConvertByRate(M("1500"), M("0")));
  // Dividing the largest raw amount by 0.5 would double it past int64, so no value comes back.
  EXPECT_FALSE(maintenance::ConvertByRate(Money::fromRaw(INT64_MAX), M("0.5")));
}

// The stored factor is 100/rate, rounded like amounts: 100/15 = 6.6667 and 100/300 = 0.3333; rate
// 0 gives 0 instead of a refusal.
TEST(EditionRates, TheStoredFactorIsHundredByTheRateRoundedTheSameWay) {
  struct Case {
    const char* rate;
    const char* factor;
  };
  const Case cases[] = {{"20", "5"}, {"15", "6.6667"}, {"7", "14.2857"}, {"0", "0"}, {"0.0001", "1000000"}, {"300", "0.3333"}};
  for (const Case& c : cases)
    EXPECT_EQ(maintenance::RateFactor(M(c.rate)).toPlainString().toStdString(), c.factor) << c.rate;
}

// An empty text and "0" both give the default Rate(); negative, malformed or overflowing texts
// give no value.
TEST(EditionRates, RatesThatAreNoPositiveNumberAreRefused) {
  EXPECT_EQ(maintenance::ParseRate(QString()), Rate());
  EXPECT_EQ(maintenance::ParseRate(QStringLiteral("15")), M("15"));
  EXPECT_EQ(maintenance::ParseRate(QStringLiteral("0")), Rate());
  for (const char* bad : {"-5", "12a", "a", "1..2", "99999999999999999999", "--1"})
    EXPECT_FALSE(maintenance::ParseRate(QString::fromLatin1(bad)).has_value()) << bad;
}

// Trace: 中 is 0002, a is 0001, space is 0004 and 文 is 0003. The same digits read through the
// Japanese list give 日A_本.
TEST(EditionCodes, TextsBecomeFourDigitsPerCharacterAndBackWithEitherList) {
  const CharacterCodec codec = SmallCodec();
  EXPECT_EQ(codec.encode(QStringLiteral("中a 文")), QStringLiteral("0002000100040003"));
  EXPECT_EQ(codec.encode(QString()), QString());
  EXPECT_EQ(codec.decode(QStringLiteral("0002000100040003"), CharacterList::Chinese), QStringLiteral("中a 文"));
  EXPECT_EQ(codec.decode(QStringLiteral("0002000100040003"), CharacterList::Japanese), QStringLiteral("日A_本"));
  EXPECT_EQ(codec.decode(QString(), CharacterList::Japanese), QString());
}

TEST(EditionCodes, NothingIsLostSilently) {
  const CharacterCodec codec = SmallCodec();
  QString missing;
  // The character that has no code is handed back through missing.
  EXPECT_FALSE(codec.encode(QStringLiteral("a镕"), &missing).has_value());
  EXPECT_EQ(missing, QStringLiteral("镕"));
  struct Case {
    const char* code;
    const char* problemPart;
  };
  // Decoding refuses a length that is not a multiple of 4, the group 0000, a group past the four
  // entries (0005), and any non-digit, including a sign or a leading space.
  const Case cases[] = {
      {"001", "不是 4 的倍数"}, {"00010002000", "不是 4 的倍数"}, {"0000", "0000"},
      {"00010000", "0000"},     {"0005", "超出"},                 {"00a1", "非数字"},
      {"-001", "非数字"},       {"+001", "非数字"},               {" 001", "非数字"},
  };
  for (const Case& c : cases) {
    QString problem;
    EXPECT_FALSE(codec.decode(QString::fromLatin1(c.code), CharacterList::Chinese, &problem).has_value()) << c.code;
    EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problemPart))) << c.code << ": " << problem.toStdString();
  }
}

// Every shipped character must encode to exactly four digits. Decoding through either list must
// give back the Chinese text, so the shipped lists hold the same characters at the same positions.
TEST(EditionCodes, EveryShippedCharacterSurvivesTheRoundTrip) {
  const CharacterCodec codec(ledger::ShippedCharacterTable());
  const QString all = codec.table().chinese.join(QString());
  const std::optional<QString> code = codec.encode(all);
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(code->size(), 4 * codec.table().size());
  EXPECT_EQ(codec.decode(*code, CharacterList::Japanese), all);
  EXPECT_EQ(codec.decode(*code, CharacterList::Chinese), all);
}
