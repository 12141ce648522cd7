/*
 * Checks how UpdateSiwakeZandaka moves the opening and closing balances of set 51's voucher chain,
 * and how GetMinMaxSiwakeDenCode reports set 51's first and last voucher code. Set 52's single
 * voucher must stay put through every balance case. Each balance case runs inside a transaction
 * that is rolled back, so every case starts from the chain written in SetUp. The last test makes
 * the database refuse work and checks that each failing call returns false and names itself in the
 * recorded error boxes.
 */
#include <gtest/gtest.h>

#include "ledger/day_balances.h"
#include "ledger/row_writers.h"
#include "ledger_fixture.h"

using namespace quilbo;
using namespace quilbo::ledger;
using quilbo::testing::LedgerTest;

namespace {

Money Units(qint64 n) { return Money::fromUnits(n); }

class DayBalances : public LedgerTest {
 protected:
  // Vouchers of set 51 chained from an opening cash balance of 1000; the
  // second day has two vouchers. Another set's vouchers must never move.
  void SetUp() override {
    LedgerTest::SetUp();
    struct V {
      const char* cid;
      const char* code;
      const char* day;
      const char* ydayzan;
      const char* dayzan;
    };
    const V vouchers[] = {
        {"51", "00001", "2009/04/01", "1000", "1200"}, {"51", "00002", "2009/04/02", "1200", "1100"},
        {"51", "00003", "2009/04/02", "1100", "1100"}, {"51", "00004", "2009/04/03", "1100", "1500"},
        {"52", "00001", "2009/04/01", "7", "7"},
    };
    // The code and the day each fill two columns, and the seventh and eighth values are the
    // voucher's opening and closing balances.
    for (const auto& v : vouchers)
      ASSERT_TRUE(WriteSiwakeTable(RowValues({v.cid, v.code, v.code, v.day, v.day, "1", v.ydayzan, v.dayzan, "0"}),
                                   "T_SIWAKE"));
  }
  // Pairs read as "YDAYZAN/DAYZAN" in DENCODE order, e.g. "1000/1200" for voucher 00001.
  QStringList balances(const char* cid = "51") {
    QStringList out;
    db::Reader r = conn().read("SELECT YDAYZAN, DAYZAN FROM T_SIWAKE WHERE CID = ? ORDER BY DENCODE", {QString(cid)});
    while (r.next()) out << r.money(0).toPlainString() + "/" + r.money(1).toPlainString();
    return out;
  }
};

}  // namespace

TEST_F(DayBalances, ShiftsTheDayAndEveryLaterDay) {
  struct Case {
    const char* name;
    const char* caller;
    const char* day;
    qint64 amount;
    QStringList after;
  };
  const QStringList unchanged = {"1000/1200", "1200/1100", "1100/1100", "1100/1500"};
  // NewOpening sets the day's first opening balance to the amount and shifts the rest by the
  // difference: 1300 against 00002's 1200 adds 100 from that voucher on. Shift adds the amount
  // itself, so -100 turns 1200/1100 into 1100/1000.
  const Case cases[] = {
      {"opening cash 1000 -> 1500", "InpKisyuZandaka", "2009/04/01", 1500,
       {"1500/1700", "1700/1600", "1600/1600", "1600/2000"}},
      {"opening cash already 1000", "InpKisyuZandaka", "2009/04/01", 1000, unchanged},
      // Two vouchers on one day: the first by DENCODE decides the shift.
      {"first voucher of the day decides", "InpKisyuZandaka", "2009/04/02", 1300,
       {"1000/1200", "1300/1200", "1200/1200", "1200/1600"}},
      {"a negative shift from the day sheet", "InpSokkoSiwake", "2009/04/02", -100,
       {"1000/1200", "1100/1000", "1000/1000", "1000/1400"}},
      {"a day without a voucher", "InpSokkoSiwake", "2009/04/30", 50, unchanged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    db::Transaction t;
    const auto change =
        QString(c.caller) == "InpKisyuZandaka" ? DayBalanceChange::NewOpening : DayBalanceChange::Shift;
    ASSERT_TRUE(UpdateSiwakeZandaka("51", c.day, Units(c.amount), change));
    EXPECT_EQ(balances(), c.after);
    EXPECT_EQ(balances("52"), QStringList({"7/7"}));
    t.rollback();
  }
  EXPECT_TRUE(errors.isEmpty());
}

TEST_F(DayBalances, VoucherRange) {
  // Seeded with "stale" to show that both ends are overwritten, with empty text for a set that has
  // no vouchers.
  VoucherRange range{"stale", "stale"};
  ASSERT_TRUE(GetMinMaxSiwakeDenCode("51", range));
  EXPECT_EQ(range.minDenCode, "00001");
  EXPECT_EQ(range.maxDenCode, "00004");
  ASSERT_TRUE(GetMinMaxSiwakeDenCode("53", range));  // a set without vouchers
  EXPECT_EQ(range.minDenCode, "");
  EXPECT_EQ(range.maxDenCode, "");
}

TEST_F(DayBalances, AFailureShowsTheBoxAndReturnsFalse) {
  conn().exec("CREATE TRIGGER refuse BEFORE UPDATE ON T_SIWAKE BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_FALSE(Record(UpdateSiwakeZandaka("51", "2009/04/01", Units(5))));
  EXPECT_EQ(errors, QStringList({"UpdateSiwakeZandaka"}));
  // Closing the shared connection makes the read fail; the range keeps its old values and the
  // error list grows in call order.
  db::DbConnection().close();
  VoucherRange range{"kept", "kept"};
  EXPECT_FALSE(Record(GetMinMaxSiwakeDenCode("51", range)));
  EXPECT_EQ(errors, QStringList({"UpdateSiwakeZandaka", "GetMinMaxSiwakeDenCode"}));
  EXPECT_EQ(range.minDenCode, "kept");
}
