// The stated ranges over a set's stored values: each kind of value at its
// limit and one ten-thousandth past it, and monthly totals over lines
// stored by other means past 64 bits.
#include <gtest/gtest.h>

#include "books_fixture.h"
#include "ledger/amount_range.h"
#include "ledger/monthly_totals.h"

using namespace quilbo;
using quilbo::testing::BooksTest;

namespace {
class AmountRange : public BooksTest {};

// The first text is the limit for a single stored value; the second is the limit for balances and
// totals. Each expected message prefixes one of them with the name of the value.
const QString kAmount = QStringLiteral("超出金额范围（±999,999,999,999.9999）。");
const QString kTotal = QStringLiteral("超出金额范围（±99,999,999,999,999.9999）。");
}  // namespace

TEST_F(AmountRange, EachStoredValueAtAndPastItsLimit) {
  const qint64 a = Money::amountLimit().raw(), l = Money::totalLimit().raw();
  // The set's turnover before: lines on both sides and opening balances.
  const qint64 before = conn().scalar("SELECT (SELECT SUM(ABS(KRKIN)) + SUM(ABS(KSKIN)) FROM T_SI_MEISAI WHERE CID = '51') + "
                                      "(SELECT SUM(ABS(KISYUZAN)) FROM T_KANJO) + "
                                      "(SELECT SUM(ABS(KISYUZAN)) FROM T_HOJOKAMOKU WHERE CID = '51')")
                            .toLongLong();
  // Sub-account openings that bring the turnover to the limit exactly.
  QStringList fill;
  // The gap up to l is split into openings of at most a each, so no single opening crosses its own
  // limit. For example, a gap of 2.5a gives openings of a, a and 0.5a under codes F0, F1 and F2.
  qint64 rest = l - before;
  for (int i = 0; rest > 0; ++i) {
    const qint64 part = std::min(rest, a);
    fill << QStringLiteral("INSERT INTO T_HOJOKAMOKU (CID, KANKOCODE, HOKOCODE, HOCODE, HONAME, KISYUZAN) "
                           "VALUES ('51', '050', 'F%1', 'F%1', '', %2)")
                .arg(i)
                .arg(part);
    rest -= part;
  }
  struct Case {
    const char* name;
    QStringList sql;
    QString message;  // empty: in range
  };
  const QString line = QStringLiteral("UPDATE T_SI_MEISAI SET %1 = %2 WHERE DENCODE = '00001'");
  const QString siwake = QStringLiteral("INSERT INTO T_SIWAKE (CID, DENCODE, DENDAY, YDAYZAN, DAYZAN) VALUES ('51', '90000', '2009/04/30', %1, %2)");
  const Case cases[] = {
      {"a line at the amount limit", {line.arg("KRKIN").arg(a), line.arg("KSKIN").arg(-a)}, ""},
      {"a line past it", {line.arg("KRKIN").arg(a + 1)}, QStringLiteral("分录的金额") + kAmount},
      {"a negative line past it", {line.arg("KSKIN").arg(-a - 1)}, QStringLiteral("分录的金额") + kAmount},
      {"a day's amount past it",
       {QStringLiteral("INSERT INTO T_DAY_TORAN (CID, KOCODE, DATEYM, KMCODE, KIN7) VALUES ('51', '004', '2009/04', '004', %1)").arg(a + 1)},
       QStringLiteral("日记账的金额") + kAmount},
      {"an opening balance past it", {QStringLiteral("UPDATE T_KANJO SET KISYUZAN = %1 WHERE KOCODE = '004'").arg(-a - 1)},
       QStringLiteral("科目的期初余额") + kAmount},
      {"a sub-account's opening balance past it",
       {QStringLiteral("UPDATE T_HOJOKAMOKU SET KISYUZAN = %1 WHERE CID = '51' AND HOKOCODE = '01'").arg(a + 1)},
       QStringLiteral("辅助科目的期初余额") + kAmount},
      {"a cash balance at the total limit", {siwake.arg(l).arg(-l)}, ""},
      {"a cash balance past it", {siwake.arg(0).arg(l + 1)}, QStringLiteral("现金余额") + kTotal},
      {"a cash balance stored as a floating-point number", {siwake.arg(0).arg("9.28e18")}, QStringLiteral("现金余额") + kTotal},
      {"the turnover at the limit", fill, ""},
      {"the turnover past it", fill + QStringList{line.arg("KRKIN").arg("KRKIN + 1")},
       QStringLiteral("本账套的分录金额与期初余额的合计") + kTotal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's edits are rolled back, so later cases start from the fixture's books and fill is
    // reused unchanged.
    conn().begin();
    for (const QString& sql : c.sql) conn().exec(sql);
    // A value in range gives nullopt, compared here as the empty message.
    const std::optional<QString> outside = ledger::CheckSetAmounts(conn(), "51");
    EXPECT_EQ(outside.value_or(QString()), c.message);
    if (c.message.isEmpty()) {
      EXPECT_NO_THROW(ledger::RequireSetAmounts(conn(), "51"));
    } else {
      EXPECT_THROW(ledger::RequireSetAmounts(conn(), "51"), Failure);
    }
    conn().rollback();
  }
}

// Lines stored by other means whose sum passes 64 bits: the monthly totals
// refuse with a plain message naming the range, and keep nothing.
TEST_F(AmountRange, MonthlyTotalsOverLinesPastSixtyFourBitsRefusePlainly) {
  // The fixture has three April lines, so their sum is 2.7e19, past 64 bits.
  conn().exec("UPDATE T_SI_MEISAI SET KRKIN = 9000000000000000000 WHERE DATEYM = '2009/04'");
  // All three lines are moved onto one account, so their sum falls within a single account's
  // total.
  conn().exec("UPDATE T_SI_MEISAI SET KRKOCODE = '004' WHERE DATEYM = '2009/04'");
  QStringList texts;
  const Result totals = ledger::msum_main("51", kStart, "2009/04");
  EXPECT_FALSE(totals);
  for (const Report& box : totals.reports()) texts << box.text + "|" + box.procedure;
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(texts[0], QStringLiteral("月次合计") + kTotal + "|msum_to_tukikanjo");
  // The refusal leaves no monthly rows behind.
  EXPECT_EQ(conn().scalar("SELECT COUNT(*) FROM T_TUKIKAN WHERE CID = '51'").toInt(), 0);
}
